// The "text" values of the bench data's twitter.json, the subjects of the
// regex benches: as UTF-8, as the library's String values and as UTF-16.
// Read once per program (RapidJSON parses the file); a program that cannot
// read them says so and exits.
#ifndef RYXTEXT_BENCH_SUPPORT_TWEET_TEXTS_H_
#define RYXTEXT_BENCH_SUPPORT_TWEET_TEXTS_H_

#include <rapidjson/document.h>
#include <ryxtext/ryxtext.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

struct TweetTexts {
  std::vector<std::string> utf8;
  std::vector<String> strings;
  std::vector<std::u16string> utf16;
};

// The texts of `dataFolder`/json/twitter.json; `program` names the caller
// in the message when the file cannot be read.
inline TweetTexts readTweetTexts(const std::string& dataFolder, const char* program) {
  TweetTexts t;
  std::ifstream in(dataFolder + "/json/twitter.json", std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  std::string json = all.str();
  rapidjson::Document document;
  document.Parse(json.c_str());
  if (document.HasParseError() || !document.HasMember("statuses")) {
    std::fprintf(stderr, "%s: cannot read twitter.json\n", program);
    std::exit(1);
  }
  for (const auto& status : document["statuses"].GetArray()) {
    const auto& text = status["text"];
    t.utf8.emplace_back(text.GetString(), text.GetStringLength());
    String value;
    value.appendCString(kEncodingUtf8, t.utf8.back().c_str());
    t.strings.push_back(value);
    t.utf16.emplace_back(reinterpret_cast<const char16_t*>(value.text()), static_cast<size_t>(value.length()));
  }
  return t;
}

}  // namespace bench

#endif  // RYXTEXT_BENCH_SUPPORT_TWEET_TEXTS_H_
