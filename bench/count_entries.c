/* The least a program can do to count the entries of a folder: one opendir,
 * readdir until the end, no status call. MATCHSUM's host run is measured
 * against it. */
#include <dirent.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv)
{
    DIR* folder = opendir(argc > 1 ? argv[1] : ".");
    if (folder == NULL)
        return 1;
    long count = 0;
    struct dirent* entry;
    while ((entry = readdir(folder)) != NULL)
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            ++count;
    closedir(folder);
    printf("%3ld\n", count);
    return 0;
}
