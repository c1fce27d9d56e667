/* A .COM image: loaded at offset 100h of its segment, entry first. */
/* Linked as ELF so that unused sections can be collected, then copied out
   as a flat binary. */
ENTRY(_start)
SECTIONS
{
    . = 0x100;
    .text : { KEEP(*(.text.start)) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    . = ALIGN(2);
    __image_end = .;
    .bss (NOLOAD) : { __bss_start = .; *(.bss .bss.*) *(COMMON) . = ALIGN(2); __bss_end = .; }
    /* What the start-up checks against the top of memory: the segment up to
       the end of .bss, and the stack above it. */
    __stack_reserve = 4096;
    __program_paragraphs = (__bss_end + __stack_reserve + 15) / 16;
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.init_array*) *(.fini_array*) }
}
