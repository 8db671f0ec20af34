/* no-eh-frame.ld -- added to the linker's own script for the i686 setup
   program: drops the DWARF unwind tables (.eh_frame) that the libraries
   linked into it carry. The program throws no C++ exception and links no
   unwinder (no __register_frame_info), and it starts without the runtime's
   crtbegin.o and crtend.o that would register the table, so no code reads
   them. */
SECTIONS
{
  /DISCARD/ : { *(.eh_frame) }
}
INSERT BEFORE .text;
