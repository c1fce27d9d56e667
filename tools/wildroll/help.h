// The help text of WILDROLL: constant fields, each literal holding all 51
// characters of its field, written in the order of Lines (the blank field
// four times).
#pragma once

namespace wildroll::help {

constexpr int Width = 51;

constexpr char Intro[Width + 1] = " THIS PROGRAM DISPLAYS THE FILE NAMES BASED ON A   ";
constexpr char IntroEnd[Width + 1] = " PARAMETER PASSED TO IT.                           ";
constexpr char BlankLine[Width + 1] = "                                                   ";
constexpr char ExampleHeading[Width + 1] = " FOR EXAMPLE:                                      ";
constexpr char Example[Width + 1] = "               WILDROLL *.CBL                      ";
constexpr char ExampleMeaning[Width + 1] = "WOULD DISPLAY ALL FILE NAMES WITH AN EXTENSION OF  ";
constexpr char ExampleMeaningEnd[Width + 1] = "CBL.                                               ";
constexpr char Result[Width + 1] = "  ERRORLEVEL WILL EQUAL THE NUMBER OF FILE NAMES   ";
constexpr char ResultEnd[Width + 1] = "  DISPLAYED.                                       ";

constexpr const char* Lines[] = {
    Intro,
    IntroEnd,
    BlankLine,
    ExampleHeading,
    Example,
    BlankLine,
    ExampleMeaning,
    ExampleMeaningEnd,
    BlankLine,
    Result,
    ResultEnd,
    BlankLine,
};

} // namespace wildroll::help
