// How host names appear to DOS: the 11-byte DOS name of a host name, the
// search template of a pattern, and the match between the two.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string_view>

namespace dos::host {

// 8 name bytes and 3 extension bytes, blank-filled, upper case.
constexpr int DosNameLength = 11;
using DosName = char[DosNameLength];

// Whether the byte may stand in a DOS name (either case of a letter).
bool IsDosNameCharacter(unsigned char byte);

// Whether host is a valid 8.3 name once upper-cased; if so, name gets it.
bool ValidDosName(std::string_view host, DosName& name);

// The DOS name of a host entry: the host name itself when it is a valid 8.3
// name, else an alias computed from the host name's bytes alone.
void DosNameOf(std::string_view host, DosName& name);

// DosNameOf for the zero-ended name that a directory read gives, and text
// gets the name as a search record holds it (FormatDosName's text).
void EntryNameOf(const char* host, DosName& name, char (&text)[13]);

// EntryNameOf for a valid 8.3 name, the common case, in one walk over its
// bytes: a search does this for every entry it reads. false, with name and
// text half filled, for any other name, which takes DosNameOf.
bool PlainDosName(const char* host, DosName& name, char (&text)[13]);

// EntryNameOf for a name that PlainDosName did not take: its alias.
void AliasNameOf(std::string_view host, DosName& name, char (&text)[13]);

// The same alias with its five digits left blank. The digits stand from the
// third byte of the name on, so a template with "?" in all of bytes 3 to 8
// matches this as it matches the whole alias; the digits are a hash of the
// whole host name, which a search that only counts is spared.
void AliasShapeOf(std::string_view host, DosName& name);

// The 11-byte search template of a pattern component. "*" fills the rest
// of its field with "?", characters past 8 or 3 are dropped, a trailing dot
// leaves the extension blank, and "." and ".." stand for themselves.
void MakeTemplate(std::string_view pattern, DosName& searchTemplate);

// Whether DOS refuses the component as a name: a dot after the one that
// starts the extension ("A.TXT.BAK", "*.*.*", "A.TXT.", "A..TXT"). Such a
// component names nothing, wherever it stands in a path. "." and ".." are
// no names with dots but the two directory entries.
bool DosRefusesComponent(std::string_view component);

// Whether DOS reads a name in the component, as every service reads it
// (Open, Create, Delete, the status calls and the search alike); the
// template gets MakeTemplate's either way. DOS keeps the bytes that the
// template keeps and drops the others, past 8 or 3 or after a "*", so a
// letter there does not count. A byte that ends a name for DOS (a blank, a
// control character, or one of " / \ [ ] : < | > + = ; ,) ends the
// component early wherever it stands, dropped part included, and a
// component that goes on after that end is no name: "F1.TXT+" is none. So
// is a second dot, and a dot with no name in front of it (".TXT"); "." and
// ".." are the two directory entries.
bool ReadDosComponent(std::string_view component, DosName& searchTemplate);

// Whether DOS reads wildcards in the component: a "?" or "*" among the
// bytes it keeps. One in the dropped part is dropped with it, so that
// "LONGNAMEX*.TXT" names LONGNAME.TXT.
bool HasWildcards(std::string_view component);

// "?" matches any byte, a blank included; every other byte only itself.
bool MatchesTemplate(const DosName& searchTemplate, const DosName& name);

// Whether the template's extension matches that of the host name's DOS name
// (DosNameOf), told from the bytes behind the name's last dot alone: a
// search of "*.BAK" passes over most names of a folder without making their
// DOS names.
bool ExtensionMatches(const DosName& searchTemplate, std::string_view host);

// The name as DOS writes it into a search record: "NAME.EXT", zero-ended.
void FormatDosName(const DosName& name, char (&text)[13]);

} // namespace dos::host
