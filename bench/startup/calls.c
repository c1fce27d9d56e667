/* Runs a program COUNT times, one call after the other, each with its
 * standard output on /dev/null, and prints the elapsed and the processor
 * nanoseconds of all the calls together: the time that a shell loop which
 * calls the program once per item spends on it, without the shell's own
 * work. Every call must end with the same status, which is printed too.
 *
 * Usage: calls COUNT PROGRAM [ARGUMENT ...] */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static long long nanoseconds(const struct timeval* value)
{
    return value->tv_sec * 1000000000LL + value->tv_usec * 1000LL;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: calls COUNT PROGRAM [ARGUMENT ...]\n");
        return 2;
    }
    long count = strtol(argv[1], NULL, 10);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    int first = -1;
    struct timespec started, ended;
    clock_gettime(CLOCK_MONOTONIC, &started);
    for (long call = 0; call < count; ++call) {
        pid_t child;
        if (posix_spawn(&child, argv[2], &actions, NULL, argv + 2, environ) != 0) {
            perror(argv[2]);
            return 2;
        }
        int status;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
            return 2;
        if (first < 0)
            first = WEXITSTATUS(status);
        else if (WEXITSTATUS(status) != first)
            return 2;
    }
    clock_gettime(CLOCK_MONOTONIC, &ended);
    struct rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    long long elapsed = (ended.tv_sec - started.tv_sec) * 1000000000LL + (ended.tv_nsec - started.tv_nsec);
    printf("%lld %lld %d\n", elapsed, nanoseconds(&usage.ru_utime) + nanoseconds(&usage.ru_stime), first);
    return 0;
}
