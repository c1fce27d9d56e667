/* What SPANIT computes, as a plain C program: the length of the command
 * tail that the arguments make, blanks between them, without the blank in
 * front of the first and without trailing blanks. */
#include <string.h>

int main(int argc, char** argv)
{
    size_t length = 0, last = 0;
    for (int index = 1; index < argc; ++index) {
        length += index > 1;
        for (const char* at = argv[index]; *at != '\0'; ++at)
            if (++length, *at != ' ')
                last = length;
    }
    return last > 126 ? 126 : (int)last;
}
