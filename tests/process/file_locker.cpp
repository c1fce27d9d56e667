// A Windows program for wine_test.py: it opens an existing file with no
// sharing at all, as a program that locks a file does, and holds it until
// its standard input ends. Standard output gets one line once the file is
// held, so the test starts its run exactly then and stops the locker by
// closing the input, with no waiting on the clock.
//
// Usage: file_locker NAME
// The status is 0 when the file was held to the end, 2 without a name and
// 3 when the file could not be opened, with the Windows error on standard
// error.
#include <cstdio>
#include <string>
#include <windows.h>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    int length = ::MultiByteToWideChar(CP_ACP, 0, argv[1], -1, nullptr, 0);
    std::wstring name(length > 0 ? static_cast<size_t>(length) : 1, L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, argv[1], -1, name.data(), length);
    HANDLE file = ::CreateFileW(
        name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "file_locker: error %lu\n", ::GetLastError());
        return 3;
    }
    DWORD written;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), "held\n", 5, &written, nullptr);
    char bytes[64];
    DWORD got;
    HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    while (::ReadFile(input, bytes, sizeof bytes, &got, nullptr) && got > 0) { }
    ::CloseHandle(file);
    return 0;
}
