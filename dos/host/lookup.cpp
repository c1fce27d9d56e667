// The lookup of one host entry by a DOS component: the exact host name
// first, else the byte-wise smallest host name whose DOS name matches.
#include "dos/host/files.h"
#include "dos/host/host.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>

namespace dos::host {

EntryType TypeOf(const struct stat& status)
{
    if (S_ISDIR(status.st_mode))
        return EntryType::Directory;
    return S_ISREG(status.st_mode) ? EntryType::File : EntryType::Other;
}

bool CouldBeDosName(std::string_view component)
{
    for (unsigned char byte : component)
        if (byte != '.' && !IsDosNameCharacter(byte))
            return false;
    return !component.empty();
}

ErrorCode FindHostEntry(const std::string& directory, std::string_view component, HostEntry& found)
{
    ErrorCode failure = ErrorFileNotFound;
    std::string exact = Join(directory, component);
    if (::stat(exact.c_str(), &found.status) == 0) {
        found.type = TypeOf(found.status);
        if (found.type != EntryType::Other) {
            found.name = component;
            return Success;
        }
    } else if (errno != ENOENT) {
        failure = ErrorFromErrno(errno);
    }
    if (HasWildcards(component) || !CouldBeDosName(component))
        return failure;

    DosName wanted;
    MakeTemplate(component, wanted);
    DIR* listing = ::opendir(directory.c_str());
    if (!listing)
        return ErrorFromErrno(errno);
    bool any = false;
    while (const dirent* entry = ::readdir(listing)) {
        std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        DosName dosName;
        DosNameOf(name, dosName);
        if (std::memcmp(dosName, wanted, DosNameLength) != 0 || (any && name >= std::string_view(found.name)))
            continue;
        struct stat status;
        if (::fstatat(::dirfd(listing), entry->d_name, &status, 0) != 0 || TypeOf(status) == EntryType::Other)
            continue;
        found.name = name;
        found.status = status;
        found.type = TypeOf(status);
        any = true;
    }
    ::closedir(listing);
    return any ? Success : failure;
}

ErrorCode FindNamedHostEntry(const SplitName& split, std::string& directory, HostEntry& existing)
{
    if (ErrorCode outcome = ResolveHostDirectory(split, directory); outcome != Success)
        return outcome;
    if (split.final.empty() || HasWildcards(split.final))
        return ErrorFileNotFound;
    return FindHostEntry(directory, split.final, existing);
}

} // namespace dos::host
