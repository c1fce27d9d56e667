// The ending of a run from outside on DOS: what a guarded work file needs
// when Ctrl-C or an Abort at a critical-error prompt ends the process.
//
// From PrepareWorkFileGuard on, before the work file is created, two hooks
// stand in front of the handlers that were in force; they act only while a
// file is guarded. The Ctrl-C hook (INT 23h) may use every DOS call, so it
// closes and deletes the file itself and then hands over to the handler
// before it, which ends the run in the usual DOS way. The critical-error
// hook (INT 24h) lets the handler before it ask the user as ever; a prompt
// may not make file calls, though, so when the answer is Abort it asks DOS
// to fail the call instead, and the run ends, without its work file, as
// soon as that call has returned. DOS puts both vectors back from the
// program segment prefix when the process ends.
#include "dos/real/interrupts.h"
#include "dos/services.h"

// The hooks below are assembly that the link-time optimiser does not read,
// so everything they use is kept, under its own name.
#define USED_BY_THE_HOOKS __attribute__((used, externally_visible))

extern "C" {
// Read by the hooks, which may run while DS is not the program's own: one
// of the three states below.
USED_BY_THE_HOOKS uint8_t workFileGuarded;
USED_BY_THE_HOOKS uint32_t previousBreakHandler;
USED_BY_THE_HOOKS uint32_t previousCriticalErrorHandler;
USED_BY_THE_HOOKS void RemoveGuardedWorkFile();
USED_BY_THE_HOOKS void EndAfterAbort();
void installWorkFileHooks();
}

namespace {

constexpr uint8_t NotGuarded = 0;
constexpr uint8_t Guarded = 1;
constexpr uint8_t BeingRemoved = 2;

const char* guardedName;
dos::Handle guardedHandle;

} // namespace

namespace dos {

void PrepareWorkFileGuard() { installWorkFileHooks(); }

// The hooks are in place since PrepareWorkFileGuard; no DOS call comes
// between the creation and the moment the file is guarded.
void GuardWorkFile(const char* name, Handle handle)
{
    guardedName = name;
    guardedHandle = handle;
    workFileGuarded = Guarded;
}

void ReleaseWorkFile() { workFileGuarded = NotGuarded; }

} // namespace dos

void RemoveGuardedWorkFile()
{
    if (workFileGuarded != Guarded)
        return;
    workFileGuarded = BeingRemoved;
    dos::CloseFile(guardedHandle);
    dos::DeleteFile(guardedName);
    workFileGuarded = NotGuarded;
}

void EndAfterAbort()
{
    // DOS closes every handle that is still open when the process ends.
    endingAfterCall = nullptr;
    RemoveGuardedWorkFile();
    // Once the work file is gone, the run has no result of its own to give.
    dos::TerminateWithReturnCode(dos::FatalExitStatus);
}

// The hooks, and their installation, which keeps the vectors they replace.
// Both hooks start with the segment registers as DOS leaves them, so they
// reach their data through CS, and the compiled code runs only with DS, ES
// and ESP set up as it expects.
asm(R"(
    .section .text.workFileHooks, "ax"
    .globl installWorkFileHooks
installWorkFileHooks:
    // Once in place, the hooks stay: a second installation would make them
    // their own predecessors.
    cmpw $0, previousBreakHandler+2
    jne 1f
    pushw %bx
    pushw %es
    movw $0x3523, %ax
    int $0x21
    movw %bx, previousBreakHandler
    movw %es, previousBreakHandler+2
    movw $0x2523, %ax
    movw $workFileBreakHook, %dx
    int $0x21
    movw $0x3524, %ax
    int $0x21
    movw %bx, previousCriticalErrorHandler
    movw %es, previousCriticalErrorHandler+2
    movw $0x2524, %ax
    movw $workFileCriticalErrorHook, %dx
    int $0x21
    popw %es
    popw %bx
1:  retl

    .globl workFileBreakHook
workFileBreakHook:
    cmpb $1, %cs:workFileGuarded
    jne 1f
    pushal
    pushw %ds
    pushw %es
    pushw %cs
    popw %ds
    pushw %cs
    popw %es
    movzwl %sp, %esp
    cld
    calll RemoveGuardedWorkFile
    popw %es
    popw %ds
    popal
1:  ljmpw *%cs:previousBreakHandler

    .globl workFileCriticalErrorHook
workFileCriticalErrorHook:
    // While the work file is being removed, a critical error (DOS may write
    // out what it holds for another drive first) must not stop the removal
    // or ask anything: Ignore where DOS allows it, else Fail.
    cmpb $2, %cs:workFileGuarded
    jne 3f
    movb $0, %al
    testb $0x20, %ah
    jnz 4f
    movb $3, %al
4:  iretw
3:  pushw %bp
    movw %sp, %bp
    pushw %ax
    pushfw
    lcallw *%cs:previousCriticalErrorHandler
    cmpb $2, %al
    jne 2f
    cmpb $1, %cs:workFileGuarded
    jne 2f
    movl $EndAfterAbort, %cs:endingAfterCall
    // Fail where DOS allows it, else Ignore: DOS 2 knows no Fail and always
    // takes Ignore, and a later DOS turns an answer that it does not allow
    // into one that it does.
    movb $3, %al
    testb $0x08, -1(%bp)
    jnz 2f
    movb $0, %al
2:  movw %bp, %sp
    popw %bp
    iretw
    .text
)");
