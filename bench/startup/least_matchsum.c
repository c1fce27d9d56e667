/* What MATCHSUM "*.EXT" computes, as a plain C program: the number of
 * files in the current folder whose extension is EXT in either case,
 * written as a line of three characters and returned as exit status. */
#include <dirent.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

int main(int argc, char** argv)
{
    const char* extension = argc > 1 && strncmp(argv[1], "*.", 2) == 0 ? argv[1] + 2 : "";
    DIR* folder = opendir(".");
    if (folder == NULL)
        return 255;
    int count = 0;
    struct dirent* entry;
    while ((entry = readdir(folder)) != NULL) {
        const char* dot = strrchr(entry->d_name, '.');
        if (entry->d_type == DT_REG && dot != NULL && strcasecmp(dot + 1, extension) == 0)
            ++count;
    }
    closedir(folder);
    printf("%3d\r\n", count);
    return count;
}
