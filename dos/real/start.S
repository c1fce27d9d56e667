// Entry of the .COM program. DOS jumps to offset 100h with all segment
// registers on the program segment prefix and SP near the top of the
// segment, and zeroes nothing: the start-up clears .bss itself.
//
// The compiled code needs a 386, DOS 2.0 and the memory that the image,
// .bss and the stack take, so the start-up makes sure of all three before
// any of it runs. Up to the label processorChecked every instruction is one
// that an 8086 knows; the failure paths before it are 8086 code too.
    .code16
    .section .text.start, "ax"
    .globl _start
_start:
    cld
    // DOS 1 knows no exit status and no handles: its answer to Get DOS
    // Version is 0, and the diagnostic goes out through the one output
    // call that it has.
    movb $0x30, %ah
    int $0x21
    cmpb $2, %al
    jb dosTooOld
    movb %al, %bl

    // An 8086 or 80186 keeps flag bits 12 to 15 set whatever is loaded
    // into them; a 286 in real mode keeps them clear. Only a 386 or later
    // lets a program set one of bits 12 to 14, and the nested-task bit 14
    // can be set even in virtual-8086 mode.
    pushfw
    pushfw
    popw %ax
    andb $0x0F, %ah
    pushw %ax
    popfw
    pushfw
    popw %ax
    cmpb $0xF0, %ah
    jae processorTooOld
    orb $0x70, %ah
    pushw %ax
    popfw
    pushfw
    popw %ax
    popfw
    testb $0x70, %ah
    jnz processorChecked

processorTooOld:
    movw $processorTooOldText, %dx
    movw $processorTooOldLength, %cx
fatalEnd:
    movw $2, %bx
    movb $0x40, %ah
    int $0x21
    movw $0x4C63, %ax
    int $0x21

dosTooOld:
    movw $dosTooOldText, %dx
    movb $0x09, %ah
    int $0x21
    int $0x20

processorChecked:
    // The paragraphs from the program segment prefix to the top of memory
    // that DOS recorded in it are the program's; it needs those of the
    // image, .bss and the stack, not a whole segment. With less than a
    // segment the stack goes to the top of what there is.
    movw 2, %ax
    movw %cs, %dx
    subw %dx, %ax
    cmpw $__program_paragraphs, %ax
    jb noMemory
    cmpw $0x1000, %ax
    jae 1f
    shlw $4, %ax
    movw %ax, %sp
1:
    // The compiled code addresses the stack through ESP: its upper half
    // must be zero, whatever DOS left there.
    movzwl %sp, %esp
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    movw %sp, initialStackPointer
    movb %bl, dosMajorVersion
    calll _ZN5frame8RunFrameEv
    // RunFrame never returns; should it ever, end the process plainly.
    movw $0x4C63, %ax
    int $0x21

noMemory:
    movw $noMemoryText, %dx
    movw $noMemoryLength, %cx
    jmp fatalEnd

    .section .rodata.start, "a"
dosTooOldText:
    .ascii "Needs DOS 2.0 or later\r\n$"
processorTooOldText:
    .ascii "Needs a 386 or later\r\n"
    .set processorTooOldLength, . - processorTooOldText
noMemoryText:
    .ascii "Not enough memory\r\n"
    .set noMemoryLength, . - noMemoryText
