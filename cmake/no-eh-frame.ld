/* no-eh-frame.ld -- added to the linker's own script for the i686 setup
   program: drops the DWARF unwind tables (.eh_frame) that the libraries
   linked into it carry. The program throws no C++ exception and links no
   unwinder (no __register_frame_info), so no code reads them. crtbegin.o
   names the start of the table and crtend.o ends it: those two stay. */
SECTIONS
{
  /DISCARD/ : { EXCLUDE_FILE (*crtbegin.o *crtend.o) *(.eh_frame) }
}
INSERT BEFORE .text;
