// The test read-out: what a person sees of the main window, written to a
// text file for programs that drive the editor from outside (the user
// scenarios under tests/editor/scenarios). It is off unless the environment
// variable MAP_EDITOR_TEST_READOUT names the file; nothing else reads or
// writes it.
//
// The file is replaced whole (write and rename) whenever what it shows
// changes; its last line is "end". Each line is a key and tab-separated
// fields; texts have their tabs and line breaks written as blanks and "\n".
// Rectangles are x, y, width and height in screen pixels.
//
//   serial   <n>                     grows with every write
//   title    <text>                  the main window's caption
//   window   <x> <y> <w> <h> <id>    the main window, its frame included,
//                                    and its window system's id
//   inputs   <presses> <releases> <keys> <wheels> <doubles>
//                                    mouse presses and releases, key presses
//                                    and wheel turns the program's windows
//                                    received from the window system, and
//                                    the presses Qt took as double clicks
//   mouse    <x> <y>                 where the last of those mouse events (or
//                                    of a move, a window's entry, or a drag's
//                                    move or drop) was
//   drag     <moves> <drops>         a running drag's moves over the
//                                    program's windows (the drag takes the
//                                    pointer's own moves and its release),
//                                    and its drops
//   grab     <class>                 the widget holding the mouse, else empty
//   active   <class>                 the window with the keyboard focus, else
//                                    empty
//   modal    <class> <id>            the modal window that blocks the others,
//                                    when one shows; its window system's id
//                                    once exposed (else 0)
//   triggered <n> <text>             menu commands chosen, and the last one
//   done     <n> <id>                commands ended, and the last one's tool id
//   selections <n>                   changes of the selection shown whole:
//                                    status panels and enabled states set
//   focus    <class> <text>          the widget with the keyboard, and a line
//                                    edit's text
//   painted  <0|1>                   the first map has been painted
//   busy     <0|1>                   a long command runs and takes no other
//   map      <x> <y> <w> <h>         the current map's window, when a map is open
//   layers   <mode> <x> <y> <w> <h>  the layer list's mode (1 layers, 2 themes,
//                                    3 scale ranges) and rows' area
//   layerrow <row> <layer|heading> <text> <glyph> <line colour> <fill colour>
//                                    each row from the top one shown: the
//                                    first glyph's number and, for a layer,
//                                    its swatch colours (0x00BBGGRR)
//   layerpaints <n>                  paints of the layer list so far
//   paintedrow <row> <whole|partial> <text> <line colour> <fill colour>
//                                    what those paints put on the screen,
//                                    by row of the list from the top; a row
//                                    painted only in part since it changed
//                                    is "partial"
//   tabs     <count> <current>       the map tabs
//   tab      <index> <caption> <x> <y> <w> <h> <tooltip>
//   status   <index> <text>          the status bar's panels, 0 to 8
//   button   <id> <hint> <x> <y> <w> <h> <enabled> <checked>
//                                    the visible tool-bar buttons
//   menu     <title> <x> <y> <w> <h> <enabled>
//                                    the menu bar's titles ("&" removed)
//   item     <menu> <text> <x> <y> <w> <h> <enabled> <checked>
//                                    the items of each open menu
//   popup    <menu> <exposed> <active> <highlighted> <x> <y> <w> <h>
//                                    each open menu: whether its window
//                                    shows (mapped, so the window system
//                                    gives it the pointer), whether it is
//                                    the popup that takes the mouse now, and
//                                    the caption of its highlighted item
//   dialog   <class> <title> <text>  each other visible window (a message
//                                    box's text, informative text included)
//   dbutton  <text> <x> <y> <w> <h> <enabled>
//                                    the buttons of those windows
//   dprogress <value> <maximum>      the progress bars shown in those windows
//   dedit    <name> <text> <x> <y> <w> <h>
//                                    their named line edits
//   dcombo   <name> <text> <x> <y> <w> <h>
//                                    their named combo boxes
//   dcell    <table> <row> <column> <text> <x> <y> <w> <h>
//                                    the cells of their named tables (the
//                                    first 10 rows and 20 columns; the part
//                                    shown, empty when scrolled away)
//   end
#pragma once

#include <functional>

class TfrmMain;

// The environment variable that names the read-out file.
inline constexpr const char *kTestReadoutVariable = "MAP_EDITOR_TEST_READOUT";

// Starts the read-out of the main window when the variable is set; does
// nothing otherwise. Call it once, after the forms are created. It takes
// the window's report of the first painted map; firstPaintReport, the
// program's own report (or none), is called after it notes the paint.
void StartTestReadout(TfrmMain &form, std::function<void()> firstPaintReport);
