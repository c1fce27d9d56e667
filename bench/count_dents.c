/* The floor of reading a folder on Linux: getdents64 into one 32 KiB buffer
 * until the end, no status call, and a count of the names that end in
 * ".BAK" in either case, as MATCHSUM "*.BAK" counts them. The host programs
 * are measured against it. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

struct linux_dirent64 {
    unsigned long long d_ino;
    long long d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

static int is_bak(const char* name)
{
    size_t length = strlen(name);
    return length > 4 && name[length - 4] == '.' && (name[length - 3] | 0x20) == 'b' && (name[length - 2] | 0x20) == 'a'
        && (name[length - 1] | 0x20) == 'k';
}

int main(int argc, char** argv)
{
    static char buffer[32768] __attribute__((aligned(8)));
    int folder = open(argc > 1 ? argv[1] : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return 1;
    long count = 0;
    for (;;) {
        long got = syscall(SYS_getdents64, folder, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (long at = 0; at < got;) {
            const struct linux_dirent64* entry = (const struct linux_dirent64*)(buffer + at);
            if (is_bak(entry->d_name))
                ++count;
            at += entry->d_reclen;
        }
    }
    close(folder);
    printf("%3ld\n", count);
    return 0;
}
