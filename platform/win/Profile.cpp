/*
 * Keeps an INI-style profile as a list of parsed lines that still hold their raw text, so reads
 * look up sections and entries while writes change only the lines concerned and Text() gives every
 * other line back as it was. Sections and keys are compared by their NameKey, and reads and key
 * edits use the first section with a given key. The Win32 functions load the file anew on each
 * call and query or edit one TProfileText. WritePrivateProfileString then writes the whole text
 * back.
 */
#include "platform/win/Profile.h"

#include "platform/rtl/SysUtils.h"
#include "platform/win/Files.h"
#include "platform/win/WinInternal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The first single-byte c in s; a double-byte character's second byte may look like "]".
size_t FindChar(const AnsiString& s, char c, UINT codePage) {
  const auto& lead = LeadByteTable(codePage);
  // Steps over whole characters as CharLength measures them, so only a one-byte character can
  // match; when c occurs only as a trailing byte the result is npos.
  for (size_t i = 0; i < s.size();) {
    const size_t n = CharLength(lead, s, i);
    if (n == 1 && s[i] == c) return i;
    i += n;
  }
  return AnsiString::npos;
}

bool HasLineBreak(const AnsiString& s) { return s.find_first_of("\r\n") != AnsiString::npos; }

// Drops one pair of matching quotes, double or single: 'abc' gives abc, while a mismatched pair or
// a lone quote stays as it is.
AnsiString Unquote(const AnsiString& value) {
  if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
    return value.substr(1, value.size() - 2);
  return value;
}

// The value as the line holds it: blanks around a value and a pair of enclosing quotes
// are dropped on reading, so such a value is written inside one more pair of quotes.
AnsiString StoredValue(const AnsiString& value) {
  // For example " a" and "x" in quotes come out wrapped in one more pair of quotes, which Unquote
  // on reading takes off again, so the same value reads back.
  if (Trim(value) != value || Unquote(value) != value) return "\"" + value + "\"";
  return value;
}

// A profile file named without a folder lives in the Windows folder.
AnsiString ProfilePath(const char* fileName) {
  const AnsiString name = fileName ? fileName : "";
  // "win.ini" becomes C:\windows\win.ini; a name with any folder part, relative or not, is used
  // unchanged.
  if (ExtractFilePath(name).empty()) return "C:\\windows\\" + name;
  return name;
}

TProfileText LoadProfile(const AnsiString& path) {
  AnsiString content;
  // A file that cannot be read counts as an empty profile, so reads from it yield their defaults.
  if (!ReadFileBytes(path, content)) content.clear();
  return TProfileText(content);
}

// Copies a list of zero-terminated names into a Win32 buffer, ending with another zero.
DWORD CopyList(const std::vector<AnsiString>& names, char* buffer, DWORD size) {
  // Returns the bytes written before the final zero; a one-byte buffer only gets that zero.
  if (!buffer || size == 0) return 0;
  if (size == 1) {
    buffer[0] = '\0';
    return 0;
  }
  AnsiString list;
  for (const AnsiString& n : names) {
    list += n;
    list.push_back('\0');
  }
  if (list.size() + 1 <= size) {
    std::memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = '\0';
    return static_cast<DWORD>(list.size() == 0 ? 0 : list.size());
  }
  // Without room the list is cut to size - 2 bytes and closed by two zeros: names {ab, cd} and
  // size 5 give "ab\0" plus two zeros, returning 3.
  std::memcpy(buffer, list.data(), size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

// Adds name to names unless a name of the same key came before (kept in seen).
void AddNameOnce(const AnsiString& name, const WideString& key, std::vector<WideString>& seen,
                 std::vector<AnsiString>& names) {
  // The first spelling of a name wins; later sections or entries with the same key are left out of
  // the list.
  if (std::find(seen.begin(), seen.end(), key) != seen.end()) return;
  seen.push_back(key);
  names.push_back(name);
}

}  // namespace

TProfileText::TProfileText(const AnsiString& content, UINT codePage) : FCodePage(codePage) { Parse(content); }

void TProfileText::Parse(const AnsiString& content) {
  FLines.clear();
  // CRLF is used when the text holds any CRLF or no line break at all, LF only when every break is
  // a bare LF.
  FLineBreak = content.find("\r\n") != AnsiString::npos || content.find('\n') == AnsiString::npos ? "\r\n" : "\n";
  // An empty text counts as ending with a break, so the first line a write adds gets one.
  FEndsWithBreak = content.empty() || content.back() == '\n';
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == AnsiString::npos) end = content.size();
    AnsiString raw = content.substr(start, end - start);
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    start = end + 1;

    TLine line;
    line.Raw = raw;
    // Blank lines and lines starting with ';' are kept as Other; a line without '=' becomes an
    // entry with an empty value, and a value keeps any ';' after it, as "k = v ; x" gives v ; x.
    const AnsiString t = Trim(raw);
    if (t.empty() || t[0] == ';') {
      line.Kind = TLine::Other;
    } else if (t[0] == '[') {
      line.Kind = TLine::Section;
      const size_t close = FindChar(t, ']', FCodePage);
      // The name ends at the first one-byte ']' or at the line's end when there is none, so "[
      // Boot ] x" gives Boot.
      line.Name = Trim(t.substr(1, close == AnsiString::npos ? AnsiString::npos : close - 1));
      line.Key = NameKey(line.Name, FCodePage);
    } else {
      line.Kind = TLine::Entry;
      const size_t eq = t.find('=');
      line.Name = Trim(t.substr(0, eq));
      line.Value = eq == AnsiString::npos ? AnsiString() : Trim(t.substr(eq + 1));
      line.Key = NameKey(line.Name, FCodePage);
    }
    FLines.push_back(std::move(line));
  }
}

// Only the first header with this key is found, so entries under a later duplicate header are
// never read.
int TProfileText::FindSection(const WideString& key) const {
  for (size_t i = 0; i < FLines.size(); ++i)
    if (FLines[i].Kind == TLine::Section && FLines[i].Key == key) return static_cast<int>(i);
  return -1;
}

// The index of the next header, or the line count when header opens the last section; the
// section's lines lie in between.
int TProfileText::SectionEnd(int header) const {
  size_t i = static_cast<size_t>(header) + 1;
  while (i < FLines.size() && FLines[i].Kind != TLine::Section) ++i;
  return static_cast<int>(i);
}

int TProfileText::FindEntry(int header, const WideString& key) const {
  const int end = SectionEnd(header);
  for (int i = header + 1; i < end; ++i)
    if (FLines[static_cast<size_t>(i)].Kind == TLine::Entry && FLines[static_cast<size_t>(i)].Key == key) return i;
  return -1;
}

bool TProfileText::SectionExists(const AnsiString& section) const {
  return FindSection(NameKey(Trim(section), FCodePage)) >= 0;
}

bool TProfileText::ReadValue(const AnsiString& section, const AnsiString& key, AnsiString& value) const {
  const int header = FindSection(NameKey(Trim(section), FCodePage));
  if (header < 0) return false;
  const int entry = FindEntry(header, NameKey(Trim(key), FCodePage));
  if (entry < 0) return false;
  // The line keeps the stored form, so the quotes StoredValue added come off here.
  value = Unquote(FLines[static_cast<size_t>(entry)].Value);
  return true;
}

bool TProfileText::ValueExists(const AnsiString& section, const AnsiString& key) const {
  AnsiString ignored;
  return ReadValue(section, key, ignored);
}

AnsiString TProfileText::ReadString(const AnsiString& section, const AnsiString& key,
                                    const AnsiString& defaultValue) const {
  AnsiString value;
  return ReadValue(section, key, value) ? value : defaultValue;
}

std::vector<AnsiString> TProfileText::SectionNames() const {
  std::vector<AnsiString> names;
  std::vector<WideString> seen;
  for (const TLine& line : FLines) {
    if (line.Kind != TLine::Section) continue;
    AddNameOnce(line.Name, line.Key, seen, names);
  }
  return names;
}

std::vector<AnsiString> TProfileText::KeyNames(const AnsiString& section) const {
  std::vector<AnsiString> names;
  const int header = FindSection(NameKey(Trim(section), FCodePage));
  if (header < 0) return names;
  std::vector<WideString> seen;
  const int end = SectionEnd(header);
  for (int i = header + 1; i < end; ++i) {
    const TLine& line = FLines[static_cast<size_t>(i)];
    if (line.Kind != TLine::Entry) continue;
    AddNameOnce(line.Name, line.Key, seen, names);
  }
  return names;
}

bool TProfileText::WriteString(const AnsiString& section, const AnsiString& key, const AnsiString& value) {
  const AnsiString s = Trim(section), k = Trim(key);
  // A name that cannot stand as a line is refused: an empty section or one containing ']', a key
  // containing '=' or starting with '[' or ';', and any line break.
  if (s.empty() || FindChar(s, ']', FCodePage) != AnsiString::npos || HasLineBreak(s)) return false;
  if (k.empty() || k.find('=') != AnsiString::npos || k[0] == '[' || k[0] == ';' || HasLineBreak(k))
    return false;
  if (HasLineBreak(value)) return false;

  // The lines must read back as written: a lead byte ending a section name would take
  // the closing bracket as its second byte.
  const AnsiString raw = k + "=" + StoredValue(value);
  // Parsing a two-line profile of exactly the text to be stored and comparing what it reads back
  // catches names and values that would be read differently.
  const TProfileText check("[" + s + "]\r\n" + raw + "\r\n", FCodePage);
  AnsiString readBack;
  if (check.SectionNames() != std::vector<AnsiString>{s} || !check.ReadValue(s, k, readBack) || readBack != value)
    return false;

  TLine entry;
  entry.Kind = TLine::Entry;
  entry.Name = k;
  entry.Key = NameKey(k, FCodePage);
  entry.Value = Trim(StoredValue(value));
  entry.Raw = raw;

  int header = FindSection(NameKey(s, FCodePage));
  if (header < 0) {
    // A new section goes at the end, after a blank line when the last line has text, and the text
    // then ends with a break.
    if (!FLines.empty() && !Trim(FLines.back().Raw).empty()) FLines.push_back(TLine{});
    TLine head;
    head.Kind = TLine::Section;
    head.Name = s;
    head.Key = NameKey(s, FCodePage);
    head.Raw = "[" + s + "]";
    FLines.push_back(std::move(head));
    FLines.push_back(std::move(entry));
    FEndsWithBreak = true;
    return true;
  }
  const int existing = FindEntry(header, entry.Key);
  // The entry keeps its own spelling of the key; only its value and raw text change.
  if (existing >= 0) {
    TLine& line = FLines[static_cast<size_t>(existing)];
    line.Value = entry.Value;
    line.Raw = line.Name + "=" + StoredValue(value);
    return true;
  }
  // The new entry follows the section's last line with text, so blank lines separating it from the
  // next section stay below it.
  int last = header;
  const int end = SectionEnd(header);
  for (int i = header + 1; i < end; ++i)
    if (!Trim(FLines[static_cast<size_t>(i)].Raw).empty()) last = i;
  FLines.insert(FLines.begin() + last + 1, std::move(entry));
  return true;
}

void TProfileText::DeleteKey(const AnsiString& section, const AnsiString& key) {
  const int header = FindSection(NameKey(Trim(section), FCodePage));
  if (header < 0) return;
  const WideString k = NameKey(Trim(key), FCodePage);
  // Removes every entry of the key in the first matching section, searching again after each erase
  // since the indices shift.
  for (int i = FindEntry(header, k); i >= 0; i = FindEntry(header, k))
    FLines.erase(FLines.begin() + i);
}

void TProfileText::EraseSection(const AnsiString& section) {
  const WideString k = NameKey(Trim(section), FCodePage);
  // Every section with this key goes, with all its lines, comments included, up to the next
  // header.
  for (int header = FindSection(k); header >= 0; header = FindSection(k))
    FLines.erase(FLines.begin() + header, FLines.begin() + SectionEnd(header));
}

AnsiString TProfileText::Text() const {
  AnsiString text;
  for (size_t i = 0; i < FLines.size(); ++i) {
    if (i > 0) text += FLineBreak;
    text += FLines[i].Raw;
  }
  // Adds the trailing break only when the parsed text ended with one.
  if (!FLines.empty() && FEndsWithBreak) text += FLineBreak;
  return text;
}

// ---- Win32 forms ----------------------------------------------------------------------

DWORD GetPrivateProfileString(const char* lpAppName, const char* lpKeyName, const char* lpDefault,
                              char* lpReturnedString, DWORD nSize, const char* lpFileName) {
  const TProfileText profile = LoadProfile(ProfilePath(lpFileName));
  // A null section name returns the section names, a null key the key names of that section, each
  // as a zero-separated list.
  if (!lpAppName) return CopyList(profile.SectionNames(), lpReturnedString, nSize);
  if (!lpKeyName) return CopyList(profile.KeyNames(lpAppName), lpReturnedString, nSize);
  if (!lpReturnedString || nSize == 0) return 0;
  // The default loses trailing blanks; the value is cut to nSize - 1 bytes, and the count copied
  // is returned.
  const AnsiString value = profile.ReadString(lpAppName, lpKeyName, TrimRight(lpDefault ? lpDefault : ""));
  const size_t n = std::min<size_t>(value.size(), nSize - 1);
  std::memcpy(lpReturnedString, value.data(), n);
  lpReturnedString[n] = '\0';
  return static_cast<DWORD>(n);
}

UINT GetPrivateProfileInt(const char* lpAppName, const char* lpKeyName, int nDefault, const char* lpFileName) {
  if (!lpAppName || !lpKeyName) return static_cast<UINT>(nDefault);
  const TProfileText profile = LoadProfile(ProfilePath(lpFileName));
  AnsiString value;
  // An empty value counts as missing; otherwise strtol reads the leading decimal digits, so
  // "12abc" gives 12 and "abc" gives 0.
  if (!profile.ReadValue(lpAppName, lpKeyName, value) || value.empty()) return static_cast<UINT>(nDefault);
  return static_cast<UINT>(std::strtol(value.c_str(), nullptr, 10));
}

BOOL WritePrivateProfileString(const char* lpAppName, const char* lpKeyName, const char* lpString,
                               const char* lpFileName) {
  if (!lpAppName || !lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const AnsiString path = ProfilePath(lpFileName);
  AnsiString content;
  // A missing file starts an empty profile; any other read failure returns FALSE with the error
  // the read left.
  if (!ReadFileBytes(path, content)) {
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return FALSE;
    content.clear();
  }
  TProfileText profile(content);
  // A null key erases the section and a null string deletes the key; either way the whole text is
  // written back, even when nothing changed.
  if (!lpKeyName) {
    profile.EraseSection(lpAppName);
  } else if (!lpString) {
    profile.DeleteKey(lpAppName, lpKeyName);
  } else if (!profile.WriteString(lpAppName, lpKeyName, lpString)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WriteFileBytes(path, profile.Text()) ? TRUE : FALSE;
}
