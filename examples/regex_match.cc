// Whole-string matching with a compiled pattern: which words are dates,
// with a caseless pattern for month names and a String subject beside the
// UTF-8 ones.
//
//   regex_match [WORD...]   (default: a few words of its own)
#include <ryxtext/ryxtext.h>

#include <cstdio>

int main(int argc, char** argv) {
  IRegularExpression* date = CreateRegularExpression();
  IRegularExpression* month = CreateRegularExpression();
  if (!date || !month) return 1;
  // The pattern must match the whole subject: no anchors needed.
  date->setPatternCString("\\d{4}-\\d{2}-\\d{2}", 0);
  month->setPatternCString("jan(uary)?|feb(ruary)?|m\xC3\xA4rz", kRegexCaseInsensitive);

  const char* defaults[] = {"2026-12-31", "2026-12-31T20:50", "January", "M\xC3\x84RZ", "Feb."};
  const char* const* words = argc > 1 ? argv + 1 : defaults;
  int count = argc > 1 ? argc - 1 : 5;
  int dates = 0;
  for (int i = 0; i < count; ++i) {
    bool isDate = date->isFullMatchCString(words[i]);
    dates += isDate;
    std::printf("%-18s %s\n", words[i], isDate ? "date" : month->isFullMatchCString(words[i]) ? "month" : "-");
  }
  // The same question of a UTF-16 string object.
  String subject;
  subject.assign(u"FEBRUARY");
  bool february = month->isFullMatch(&subject);
  std::printf("FEBRUARY (String)  %s\n", february ? "month" : "-");
  date->release();
  month->release();
  return argc > 1 || (dates == 1 && february) ? 0 : 1;
}
