// The help text of MATCHSUM: constant fields, each literal holding all 51
// characters of its field, written in the order of Lines (the blank field
// three times).
#pragma once

namespace matchsum::help {

// The display loop passes this width with every entry of Lines, because the entries are bare
// pointers that carry no length.
constexpr int Width = 51;

// The extra element takes the literal's terminating zero. A literal of 52 characters would not
// compile, but one of 50 would, leaving a zero byte among the 51 displayed.
constexpr char Title[Width + 1] = "                     MATCHSUM                      ";
constexpr char BlankLine[Width + 1] = "                                                   ";
constexpr char Purpose[Width + 1] = "MATCHSUM WILL COUNT THE NUMBER OF FILES WHICH MATCH";
constexpr char Criteria[Width + 1] = "THE SEARCH CRITERIA IN THE CURRENT DIRECTORY.      ";
constexpr char FormatHeading[Width + 1] = "THE FORMAT IS:                                     ";
constexpr char Format[Width + 1] = "   MATCHSUM FN.EXT                                 ";
constexpr char NamePart[Width + 1] = "     WHERE FN IS THE FILE NAME (*) IS ALLOWED      ";
constexpr char ExtensionPart[Width + 1] = "           EXT IS THE FILE EXTENSION (*) IS ALLOWED";
constexpr char Example[Width + 1] = "EXAMPLE:  MATCHSUM *.BAK                           ";
constexpr char ExampleCounts[Width + 1] = "   WOULD COUNT ALL FILES IN THE CURRENT DIRECTORY  ";
constexpr char ExampleExtension[Width + 1] = "   WITH AN EXTENSION OF BAK.                       ";
// Showing this help returns 0 without searching, the same status as a search that finds no file.
constexpr char Result[Width + 1] = "ERRORLEVEL IS SET INDICATING THE NUMBER OF FILES   ";
constexpr char ResultEnd[Width + 1] = "COUNTED.                                           ";

// The range-based loop takes its bounds from this array, so an added line needs no count changed
// elsewhere.
constexpr const char* Lines[] = {
    Title,
    BlankLine,
    Purpose,
    Criteria,
    FormatHeading,
    Format,
    NamePart,
    ExtensionPart,
    BlankLine,
    Example,
    ExampleCounts,
    ExampleExtension,
    BlankLine,
    Result,
    ResultEnd,
};

} // namespace matchsum::help
