// Entry of the .COM program. DOS jumps to offset 100h with all segment
// registers on the program segment prefix and SP near the top of the
// segment, and zeroes nothing: the start-up clears .bss itself.
    .code16
    .section .text.start, "ax"
    .globl _start
_start:
    cld
    // The compiled code addresses the stack through ESP: its upper half
    // must be zero, whatever DOS left there.
    movzwl %sp, %esp
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    movw %sp, initialStackPointer
    calll _ZN5frame8RunFrameEv
    // RunFrame never returns; should it ever, end the process plainly.
    movw $0x4C63, %ax
    int $0x21

// Critical-error handler: answers every critical error with "fail", so the
// call that met it returns an error instead of prompting the user.
    .text
    .globl criticalErrorHandler
criticalErrorHandler:
    movb $3, %al
    iret
