// The plug-in's resources other than its PNG images: strings, cursors,
// bitmaps and menus, by number. The pictures are our own; where a picture's
// meaning is given (the cursors' shapes, the "no colour" mark) they show it.
#include "pagewright/shell/plugin_resources.h"

#include <iterator>

namespace pagewright {
namespace {

using platform::MenuItemKind;
using platform::MenuTemplateItem;
using platform::PaletteEntry;
using platform::PictureData;

// ---- Strings of the shell and the modules.
constexpr platform::StringResource kStrings[] = {
    // The number field's context menu.
    {1, u"Delete"},
    {2, u"Cut"},
    {3, u"Copy"},
    {4, u"Paste"},
    {7034, u"Add New Object"},
    {7035, u"Add Shapes"},
    {7036, u"Add Shape Objects"},
    {7037, u"Add new shapes object to current page"},
    {7038, u"Shape"},
    {7039, u"Connect these two lines together?"},
    {7040, u"Select the shapes tool to add new shape, click the outside area to exit editing."},
    {7041, u"Add Line"},
    {7042, u"Add Rectangle"},
    {7043, u"Add Ellipse"},
    {7044, u"Add Round Rectangle"},
    {7045, u"Add Polygon"},
    {7046, u"Add Polyline"},
    {7047, u"Add Bezier"},
    {7048, u"Add Close Bezier"},
    {7049, u"Free Paint"},
    {7050, u"Add a new line shape object"},
    {7051, u"Add a new rectangle shape object"},
    {7052, u"Add a new round rectangle shape object"},
    {7053, u"Add a new ellipse shape object"},
    {7054, u"Add a closed shape with line segments"},
    {7055, u"Add a opend shape with line segments"},
    {7056, u"Add a opend shape with bezier segments"},
    {7057, u"Add a closed shape with bezier segments"},
    {7058, u"Add a shape with freeform line segments"},
    {7059, u"Add Text"},
    {7060, u"Add Text Object"},
    {7061, u"Add new text object to current page"},
    {7062, u"Edit Object"},
    {7063, u"Edit Objects"},
    {7064, u"Edit the currently selected object"},
    {7065, u"Set Line Cap"},
    {7066, u"Set line cap"},
    {7067, u"Square"},
    {7068, u"Round"},
    {7069, u"Flat"},
    {7070, u"Set Dashed"},
    {7071, u"Set Dashed"},
    {7072, u"Set Line Width"},
    {7073, u"Set line width"},
    {7074, u"Set Line Join"},
    {7075, u"Set line join"},
    {7076, u"Round"},
    {7077, u"Bevel"},
    {7078, u"Miter"},
    {7079, u"Set Miter Limit"},
    {7080, u"Set miter limit"},
    {7081, u"Effect"},
    {7083, u"Edit Clipping"},
    {7084, u"Clear Clipping"},
    {7087, u"Edit Clipping"},
    {7088, u"Edit clipping"},
    {7089, u"Remove Clipping"},
    {7090, u"Remove clipping"},
    {7091, u"Shear"},
    {7092, u"Rotate"},
    {7093, u"Tilt Objects"},
    {7094, u"Tilt objects"},
    {7095, u"Rotate Objects"},
    {7096, u"Rotate the selected objects"},
    {7097, u"Clockwise"},
    {7098, u"Counter-clockwise"},
    {7099, u"Rotate Objects Colockwise"},
    {7100, u"Rotate objects 90 degress colockwise"},
    {7101, u"Rotate Objects Counter-colockwise"},
    {7102, u"Rotate objects 90 degress counter-colockwise"},
    {7103, u"Shape Format"},
    {7104, u"shape object"},
    {7105, u"image object"},
    {7106, u"text object"},
    {7107, u"form object"},
    {7108, u"shading object"},
    {7109, u"All"},
    {7110, u"Text"},
    {7111, u"Image"},
    {7112, u"Shape"},
    {7136, u"Paste"},
    {7139, u"Delete Objects"},
    {7140, u"Move Objects"},
    {7141, u"Rotate Objects"},
    {7142, u"Resize Objects"},
    {7143, u"Align Objects"},
    {7144, u"Distribute Objects"},
    {7145, u"Paste Objects"},
    {7146, u"Shear Objects"},
    {7147, u"Remove Objects"},
    {7148, u"Set Line Width"},
    {7149, u"Set Line Join"},
    {7150, u"Set Line Cap"},
    {7151, u"Set Miter Limit"},
    {7152, u"Set Stroke Color"},
    {7153, u"Set Fill Color"},
    {7154, u"Set Char Space"},
    {7155, u"Set Horz Scale"},
    {7156, u"Set Font"},
    {7157, u"Set Font Size"},
    {7158, u"Convert Text to Shape"},
    {7159, u"Remove Clip"},
    {7160, u"Set Opacity"},
    {7161, u"Set Text mode"},
    {7162, u"Set Word Space"},
    {7163, u"Edit Ob&ject"},
    {7164, u"&All"},
    {7165, u"&Text"},
    {7166, u"&Image"},
    {7167, u"&Shape"},
    {7170, u"&Shape"},
    {7171, u"Shape Forma&t"},
    {7172, u"Add Sha&pes"},
    {7173, u"&Add Text"},
    {7174, u"Clipping Effect"},
    {7175, u"Using multiple shape objects to apply clipping effect on the selected object"},
    {7176, u"Append Rectangle"},
    {7177, u"Append Ellipse"},
    {7178, u"Append Round Rectangle"},
    {7179, u"Append Polygon"},
    {7180, u"Append Polyline"},
    {7181, u"Append Bezier"},
    {7182, u"Append Close Bezier"},
    {7183, u"Append Free Paint"},
    {7184, u"Append a new line shape object"},
    {7185, u"Append a new rectangle shape object"},
    {7186, u"Append a new round rectangle shape object"},
    {7187, u"Append a new ellipse shape object"},
    {7188, u"Append a closed shape with line segments"},
    {7189, u"Append a opend shape with line segments"},
    {7190, u"Append a opend shape with bezier segments"},
    {7191, u"Append a closed shape with bezier segments"},
    {7192, u"Append a shape with freeform line segments"},
    {7193, u"Append Line"},
    {49007, u"(Embedded Font) "},
    {49008, u"Object Properties"},
    {49009, u"Shape Object Properties"},
    {49010, u"Text Object Properties"},
    {49011, u"Image Object Properties"},
    {49012, u"Shading Object Properties"},
    {49013, u"Form Object Properties"},
    {49014, u"General"},
    {49015, u"Appearance"},
    {49016, u"Square"},
    {49017, u"Round"},
    {49018, u"Flat"},
    {49019, u"Round"},
    {49020, u"Bevel"},
    {49021, u"Miter"},
    {49022, u"RGB"},
    {49023, u"CMYK"},
    {49024, u"GRAY"},
    {49025, u"Fill text"},
    {49026, u"Stroke text"},
    {49027, u"Fill then stroke text"},
    {49028, u"Text with no fill and no stroke (invisible)"},
    {49030, u"Sorry, values must be between %d and %d."},
    {49031, u"Sorry, values must be between %.2f and %.2f."},
    {49032, u"Clipping"},
    {49033, u"Text Tools"},
    {49034, u"Miter Limit"},
    {49035, u"Line Cap Style"},
    {49036, u"Line Join Style"},
    {49037, u"Arrange"},
    {49038, u"Send to Back"},
    {49039, u"Bring to Front"},
    {49040, u"Send selected page objects backward"},
    {49041, u"Bring selected page objects forward"},
    {49042, u"Send selected page objects backward"},
    {49043, u"Bring selected page objects forward"},
    {49044, u"Shear"},
    {49045, u"Miter Limit"},
    {49046, u"Inches"},
    {49047, u"Points"},
    {49048, u"Centimeters"},
    {49049, u"Millimeters"},
    {49050, u"Picas"},
    {49052, u"Add new shape object"},
    {49053, u"Edit object clippings"},
    {49054, u"Edit Shape object"},
    {49055, u"Edit Text object"},
};

// ---- Cursors, 16 x 16: '#' black, 'o' white, '.' clear.
constexpr PaletteEntry kCursorPalette[] = {{'#', 0xFF000000u}, {'o', 0xFFFFFFFFu}};
// Wraps one 16-row picture with the two-entry cursor palette; std::size gives 2 at compile time,
// and '.' has no palette entry. Being constexpr, it lets each kCursors entry build its picture
// inside the table itself.
constexpr PictureData Picture16(const char* const* rows) {
  return PictureData{16, 16, rows, kCursorPalette, std::size(kCursorPalette)};
}

// Its hot spot in kCursors is {0,0}, the lone '#' at row 0, column 0. From there each row widens
// by one pixel through row 8, with '#' edges around 'o' fill. kArrowPoint, kCopy, kMove and
// kRefused begin with the same first eight rows.
constexpr const char* kArrow[16] = {
    "#...............", "##..............", "#o#.............", "#oo#............",
    "#ooo#...........", "#oooo#..........", "#ooooo#.........", "#oooooo#........",
    "#ooooooo#.......", "#oooo#####......", "#oo#oo#.........", "#o#.#oo#........",
    "##..#oo#........", "#....#oo#.......", ".....#oo#.......", "......##........",
};
// kArrow unchanged, plus a box in columns 10 to 14 of rows 10 to 14 with a '#' border around a
// three-by-three 'o' inside, clear of the arrow's tail; it uses the same {0,0} hot spot.
constexpr const char* kArrowPoint[16] = {
    "#...............", "##..............", "#o#.............", "#oo#............",
    "#ooo#...........", "#oooo#..........", "#ooooo#.........", "#oooooo#........",
    "#ooooooo#.......", "#oooo#####......", "#oo#oo#...#####.", "#o#.#oo#..#ooo#.",
    "##..#oo#..#ooo#.", "#....#oo#.#ooo#.", ".....#oo#.#####.", "......##........",
};
// Column 7 holds the vertical stroke in rows 0 to 5 and 9 to 14, and row 7 the horizontal one in
// columns 0 to 5 and 9 to 14. That leaves a clear three-pixel gap around pixel (7,7), which is
// where the {7,7} hot spot in kCursors lands.
constexpr const char* kCross[16] = {
    ".......#........", ".......#........", ".......#........", ".......#........",
    ".......#........", ".......#........", "................", "######...######.",
    "................", ".......#........", ".......#........", ".......#........",
    ".......#........", ".......#........", ".......#........", "................",
};
// Row 7 is all '#', between end bars in columns 0 and 15 that run from row 4 to row 10, so the
// {7,7} hot spot falls on the long bar.
constexpr const char* kLyingCaret[16] = {
    "................", "................", "................", "................",
    "#..............#", "#..............#", "#..............#", "################",
    "#..............#", "#..............#", "#..............#", "................",
    "................", "................", "................", "................",
};
// An 'o' stroke edged in '#' runs from the lower left to the upper right, with solid ends in both
// corners. kDiagonalDown is this picture mirrored left to right, row for row, and both use the
// {7,7} hot spot.
constexpr const char* kDiagonalUp[16] = {
    "................", "..........######", "...........#ooo#", "............#oo#",
    "...........#o#o#", "..........#o#.##", ".........#o#....", "........#o#.....",
    ".......#o#......", "......#o#.......", "##.#.#o#........", "#o#o#o#.........",
    "#oo#o#..........", "#ooo#...........", "######..........", "................",
};
// Rows 0 to 14 mirror about row 7, and the stem is '#o#' in columns 6 to 8 of rows 5 to 9. The
// {7,7} hot spot therefore lands on the 'o' in the stem's middle.
constexpr const char* kVertical[16] = {
    ".......#........", "......#o#.......", ".....#ooo#......", "....#ooooo#.....",
    "...#######o#....", "......#o#.......", "......#o#.......", "......#o#.......",
    "......#o#.......", "......#o#.......", "...#######o#....", "....#ooooo#.....",
    ".....#ooo#......", "......#o#.......", ".......#........", "................",
};
// Each row is the matching kDiagonalUp row reversed; for example, row 1 '######' sits at columns 0
// to 5 here and 10 to 15 there.
constexpr const char* kDiagonalDown[16] = {
    "................", "######..........", "#ooo#...........", "#oo#............",
    "#o#o#...........", "##.#o#..........", "....#o#.........", ".....#o#........",
    "......#o#.......", ".......#o#......", "........#o#.#.##", ".........#o#o#o#",
    "..........#o#oo#", "...........#ooo#", "..........######", "................",
};
// Rows 4 to 10 mirror about row 7, whose 'o' run spans columns 2 to 12 between '#' ends at columns
// 1 and 13. The {7,7} hot spot falls inside that run.
constexpr const char* kHorizontal[16] = {
    "................", "................", "................", "................",
    "....#.....#.....", "...##.....##....", "..#o#######o#...", ".#ooooooooooo#..",
    "..#o#######o#...", "...##.....##....", "....#.....#.....", "................",
    "................", "................", "................", "................",
};
// An 'o' ring edged in '#' surrounds a two-by-two '#' block at rows 7 and 8, columns 7 and 8. The
// {7,7} hot spot is that block's top-left pixel. The ring opens at the lower right, where a
// '#'-edged shape fills columns 11 to 15 of rows 10 to 13.
constexpr const char* kRotate[16] = {
    "................", ".....######.....", "...##oooooo##...", "..#oo######oo#..",
    ".#o##......##o#.", ".#o#........#o#.", "#o#..........#o#", "#o#....##....#o#",
    "#o#....##....#o#", "#o#..........#o#", ".#o#.......#####", ".#o##......#ooo#",
    "..#oo#......#o#.", "...##........#..", ".....#####......", "................",
};
// kCopy, kMove and kRefused share their first twelve rows: an arrow that differs from kArrow from
// row 8 on, and the start of a dotted outline in columns 9 to 15. Of the three, only kCopy has '#'
// marks inside that outline in rows 12 to 15 in this pattern.
constexpr const char* kCopy[16] = {
    "#...............", "##..............", "#o#.............", "#oo#............",
    "#ooo#...........", "#oooo#..........", "#ooooo#.........", "#oooooo#........",
    "#oooo###........", "#oo#oo#.........", "#o#.#oo#.#.#.#..", "##..#oo#.......#",
    ".....#oo#..#....", "......##..###..#", ".........#.#....", "...........#...#",
};
// Rows 12 to 15 hold only the remaining dots of the outline, at column 15 of row 13, column 9 of
// row 14 and columns 11, 13 and 15 of row 15, with nothing inside it.
constexpr const char* kMove[16] = {
    "#...............", "##..............", "#o#.............", "#oo#............",
    "#ooo#...........", "#oooo#..........", "#ooooo#.........", "#oooooo#........",
    "#oooo###........", "#oo#oo#.........", "#o#.#oo#.#.#.#..", "##..#oo#.......#",
    ".....#oo#.......", "......##.......#", ".........#......", "...........#.#.#",
};
// kMove's dotted outline, with its own '#' marks inside in rows 12 to 14; kCursors gives it number
// 1017, the last entry, with the {0,0} hot spot.
constexpr const char* kRefused[16] = {
    "#...............", "##..............", "#o#.............", "#oo#............",
    "#ooo#...........", "#oooo#..........", "#ooooo#.........", "#oooooo#........",
    "#oooo###........", "#oo#oo#.........", "#o#.#oo#.#.#.#..", "##..#oo#.......#",
    ".....#oo#.#...#.", "......##...#.#.#", "............#...", "...........#.#.#",
};

// IApp::GetCursor's table points into these by number.
constexpr platform::CursorResource kCursors[] = {
    {1006, Picture16(kHorizontal), {7, 7}},
    {1007, Picture16(kCross), {7, 7}},
    {1008, Picture16(kLyingCaret), {7, 7}},
    {1009, Picture16(kArrow), {0, 0}},
    {1010, Picture16(kCopy), {0, 0}},
    {1011, Picture16(kMove), {0, 0}},
    {1012, Picture16(kArrowPoint), {0, 0}},
    {1013, Picture16(kDiagonalUp), {7, 7}},
    {1014, Picture16(kVertical), {7, 7}},
    {1015, Picture16(kDiagonalDown), {7, 7}},
    {1016, Picture16(kRotate), {7, 7}},
    {1017, Picture16(kRefused), {0, 0}},
};

// ---- Bitmaps: the "no colour" mark of the colour buttons, 19 x 19, and its
// disabled form.
constexpr PaletteEntry kNoColorPalette[] = {{'#', 0xFF808080u}, {'o', 0xFFFFFFFFu}, {'r', 0xFFFF0000u}};
// Uses the same three keys as kNoColorPalette with other colour values, so bitmap 1161 is 1160's
// picture recoloured without a second set of rows.
constexpr PaletteEntry kNoColorDisabledPalette[] = {{'#', 0xFFA0A0A0u}, {'o', 0xFFF0F0F0u}, {'r', 0xFFC0C0C0u}};
// 19 rows of 19: a '#' frame on the outer rows and columns, 'o' inside, and an 'r' band about two
// pixels wide from columns 16 and 17 of row 1 down to column 1 of row 17. Every character used has
// an entry in both palettes.
constexpr const char* kNoColorRows[19] = {
    "###################",
    "#ooooooooooooooorr#",
    "#oooooooooooooorro#",
    "#ooooooooooooorroo#",
    "#oooooooooooorrooo#",
    "#ooooooooooorroooo#",
    "#oooooooooorrooooo#",
    "#ooooooooorroooooo#",
    "#oooooooorrooooooo#",
    "#ooooooorroooooooo#",
    "#oooooorrooooooooo#",
    "#ooooorroooooooooo#",
    "#oooorrooooooooooo#",
    "#ooorroooooooooooo#",
    "#oorrooooooooooooo#",
    "#orroooooooooooooo#",
    "#rrooooooooooooooo#",
    "#roooooooooooooooo#",
    "###################",
};

// Both bitmaps point at kNoColorRows and differ only in palette: 1160 uses kNoColorPalette and
// 1161 the disabled one. Each palette count is std::size, 3.
constexpr platform::BitmapResource kBitmaps[] = {
    {1160, PictureData{19, 19, kNoColorRows, kNoColorPalette, std::size(kNoColorPalette)}},
    {1161, PictureData{19, 19, kNoColorRows, kNoColorDisabledPalette, std::size(kNoColorDisabledPalette)}},
};

// ---- Menus
constexpr MenuItemKind kCommand = MenuItemKind::Command;
// The short names keep each MenuTemplateItem row on one line. Popup and separator rows carry
// command id 0, and separators a null text, so only kCommand rows name a command.
constexpr MenuItemKind kPopup = MenuItemKind::Popup;
// In each table the first number is 0 on top-level popups and one more than the popup above on the
// rows that follow it. In kMenu1019, for example, 'A&lign' at 1 is followed by six commands and a
// separator at 2 before 'Ce&nter' returns to 1.
constexpr MenuItemKind kSeparator = MenuItemKind::Separator;

// 1019: the object context menu, the text editor's context menu and the
// edit-objects drop-down.
constexpr MenuTemplateItem kMenu1019[] = {
    {0, kPopup, 0, u"Object"},
    {1, kCommand, 32825, u"Properties..."},
    {1, kCommand, 32824, u"Set Current Properties as Default"},
    {1, kSeparator, 0, nullptr},
    {1, kCommand, 32791, u"Edit Object"},
    {1, kSeparator, 0, nullptr},
    {1, kCommand, 32789, u"Send to back"},
    {1, kCommand, 32790, u"Bring to front"},
    {1, kSeparator, 0, nullptr},
    {1, kCommand, 32771, u"Cu&t\tCtrl+X"},
    {1, kCommand, 32772, u"&Copy\tCtrl+C"},
    {1, kCommand, 32773, u"Pa&ste\tCtrl+V"},
    {1, kCommand, 32774, u"&Delete"},
    {1, kSeparator, 0, nullptr},
    {1, kPopup, 0, u"A&lign"},
    {2, kCommand, 32775, u"&Left"},
    {2, kCommand, 32776, u"&Right"},
    {2, kCommand, 32777, u"&Top"},
    {2, kCommand, 32778, u"&Bottom"},
    {2, kSeparator, 0, nullptr},
    {2, kCommand, 32779, u"&Vertically"},
    {2, kCommand, 32780, u"&Horizontally"},
    {1, kPopup, 0, u"Ce&nter"},
    {2, kCommand, 32781, u"&Vertically"},
    {2, kCommand, 32782, u"&Horizontally"},
    {2, kCommand, 32783, u"&Both"},
    {1, kPopup, 0, u"Distrib&ute"},
    {2, kCommand, 32784, u"&Vertically"},
    {2, kCommand, 32785, u"&Horizontally"},
    {1, kPopup, 0, u"Si&ze"},
    {2, kCommand, 32786, u"&Height"},
    {2, kCommand, 32787, u"&Width"},
    {2, kCommand, 32788, u"&Both"},
    {1, kSeparator, 0, nullptr},
    {1, kPopup, 0, u"Rotate"},
    {2, kCommand, 32794, u"Clockwise"},
    {2, kCommand, 32795, u"Counterclockwise"},
    {1, kCommand, 32793, u"Shear"},
    {1, kSeparator, 0, nullptr},
    {1, kPopup, 0, u"Add clip path"},
    {2, kCommand, 32855, u"Rectangle"},
    {2, kCommand, 32856, u"Ellipse"},
    {2, kCommand, 32857, u"Round Rectangle"},
    {2, kCommand, 32858, u"Polygon"},
    {2, kCommand, 32859, u"Curve"},
    {2, kCommand, 32860, u"Drawing"},
    {1, kCommand, 32797, u"Edit clip path"},
    {1, kCommand, 32796, u"Clear clip path"},
    {1, kSeparator, 0, nullptr},
    {1, kCommand, 32847, u"Convert to shape object"},
    {1, kSeparator, 0, nullptr},
    {1, kCommand, 32861, u"Launch Cosmarel"},
    {0, kPopup, 0, u"TextEditor"},
    {1, kCommand, 32848, u"&Undo"},
    {1, kCommand, 32849, u"&Redo"},
    {1, kSeparator, 0, nullptr},
    {1, kCommand, 32850, u"Cu&t"},
    {1, kCommand, 32851, u"&Copy"},
    {1, kCommand, 32852, u"&Paste"},
    {1, kCommand, 32853, u"&Delete"},
    {1, kSeparator, 0, nullptr},
    {1, kCommand, 32854, u"&Select All"},
    {0, kPopup, 0, u"EditObject"},
    {1, kCommand, 32864, u"&All"},
    {1, kCommand, 32865, u"&Text"},
    {1, kCommand, 32866, u"&Image"},
    {1, kCommand, 32867, u"&Shape"},
};

// 1039: the path editing context menu, then the line-style drop-downs of the
// classic shape toolbar (submenus 1 to 3).
constexpr MenuTemplateItem kMenu1039[] = {
    {0, kPopup, 0, u"PathEdit"},
    {1, kCommand, 32799, u"Delete"},
    {1, kPopup, 0, u"Insert"},
    {2, kCommand, 32800, u"Line"},
    {2, kCommand, 32801, u"Bessel"},
    {1, kPopup, 0, u"Change to"},
    {2, kCommand, 32802, u"Line"},
    {2, kCommand, 32803, u"Bessel"},
    {1, kCommand, 32804, u"Close"},
    {1, kSeparator, 0, nullptr},
    {1, kCommand, 32819, u"Add line"},
    {1, kCommand, 32820, u"Add rectangle"},
    {1, kCommand, 32821, u"Add ellipse"},
    {1, kCommand, 32822, u"Add line drawing"},
    {1, kSeparator, 0, nullptr},
    {1, kCommand, 32823, u"Exit"},
    {0, kPopup, 0, u"Line Cap"},
    {1, kCommand, 32828, u"Square"},
    {1, kCommand, 32827, u"Round"},
    {1, kCommand, 32826, u"Flat"},
    {0, kPopup, 0, u"LineWidth"},
    {1, kCommand, 32829, u"Mixed"},
    {1, kCommand, 32830, u"0.1"},
    {1, kCommand, 32831, u"0.3"},
    {1, kCommand, 32832, u"0.5"},
    {1, kCommand, 32833, u"0.8"},
    {1, kCommand, 32834, u"1.0"},
    {1, kCommand, 32835, u"1.5"},
    {1, kCommand, 32836, u"2.0"},
    {1, kCommand, 32837, u"2.5"},
    {1, kCommand, 32838, u"3.0"},
    {1, kCommand, 32839, u"4.0"},
    {1, kCommand, 32840, u"5.0"},
    {1, kCommand, 32841, u"6.0"},
    {1, kCommand, 32842, u"8.0"},
    {0, kPopup, 0, u"Line Join"},
    {1, kCommand, 32844, u"Round"},
    {1, kCommand, 32845, u"Bevel"},
    {1, kCommand, 32843, u"Miter"},
};

// 1130: the image editor's selection, filter and add-image drop-downs.
constexpr MenuTemplateItem kMenu1130[] = {
    {0, kPopup, 0, u"Select"},
    {1, kCommand, 32806, u"&Magic Wand"},
    {1, kCommand, 32807, u"&Polygonal Lasso"},
    {1, kCommand, 32808, u"&Lasso"},
    {0, kPopup, 0, u"Filter"},
    {1, kCommand, 32809, u"&Dodge"},
    {1, kCommand, 32810, u"&Vivfy"},
    {1, kCommand, 32811, u"&Greyen"},
    {1, kCommand, 32812, u"&Softness"},
    {1, kCommand, 32813, u"S&harpen"},
    {1, kCommand, 32814, u"&Binarize"},
    {1, kCommand, 32815, u"&Convex"},
    {1, kCommand, 32816, u"Conc&ave"},
    {1, kCommand, 32817, u"&Opposite"},
    {1, kCommand, 32818, u"D&eceptive Color"},
    {0, kPopup, 0, u"Add Image"},
    {1, kCommand, 32862, u"Add New Image"},
    {1, kCommand, 32863, u"Image Object From File"},
};

// Pairs each menu number with its rows and a std::size count, so adding a row needs no count edit.
// In 1039 the Line Cap ids equal 32826 plus the cap value the Appearance page stores for the same
// name (Square 2 → 32828, Flat 0 → 32826). The Line Join ids equal 32843 plus the join value
// (Miter 0 → 32843, Round 1 → 32844, Bevel 2 → 32845).
constexpr platform::MenuResource kMenus[] = {
    {1019, kMenu1019, std::size(kMenu1019)},
    {1039, kMenu1039, std::size(kMenu1039)},
    {1130, kMenu1130, std::size(kMenu1130)},
};

}  // namespace

// Builds the module record once, on the first call, as a function-local static, whose
// initialisation C++11 makes thread-safe. The fields go in this order: name, strings, cursors,
// bitmaps, kPngResources, menus, each table followed by its count.
platform::ModuleHandle PlugInResources() {
  // JOIN(text and image modules): their strings, PNG images and bitmaps
  // join the tables as the modules land.
  static const platform::ResourceModule module{
      "pagewright",          kStrings,      std::size(kStrings), kCursors, std::size(kCursors),
      kBitmaps,              std::size(kBitmaps), kPngResources, kPngResourceCount, kMenus,
      std::size(kMenus)};
  // The record is static, so every call returns the same address and the handle stays valid until
  // static destruction at program exit.
  return &module;
}

}  // namespace pagewright
