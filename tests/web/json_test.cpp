// The page's JSON: texts written so a browser reads them back as the engine had them, and the
// flat objects of a job's settings read strictly; the settings file functions the page calls.

#include "web/core/json.h"
#include "web/core/web_api.h"

#include "saved_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WebJson, TextsAreQuotedSoNothingIsLostOrLetThrough) {
    EXPECT_EQ(json::quoted("OK"), R"("OK")");
    EXPECT_EQ(json::quoted("a\"b\\c"), R"("a\"b\\c")");
    EXPECT_EQ(json::quoted("AT\r\n"), R"("AT\u000d\u000a")");
    EXPECT_EQ(json::quoted("K\xc3\xbc"), "\"K\xc3\xbc\""); // UTF-8 as it is
    EXPECT_EQ(json::quoted("\xff"), R"("\u00ff")");        // a stray byte as its Latin-1 letter
}

TEST(WebJson, FlatObjectsOfTextsOnly) {
    const auto ok =
        json::flatStrings(R"( {"name":"K\u00fcche","pin":"12\"34", "e":"\ud83d\ude00"} )");
    ASSERT_TRUE(ok);
    // The literal is split because the c of "che" is a hex digit and would be read as part of
    // \xbc.
    EXPECT_EQ(ok->at("name"), "K\xc3\xbc"
                              "che");
    EXPECT_EQ(ok->at("pin"), "12\"34");
    EXPECT_EQ(ok->at("e"), "\xf0\x9f\x98\x80");
    EXPECT_TRUE(json::flatStrings("{}"));
    for (const char* bad : {"", "[]", R"({"a":1})", R"({"a":"b")", R"({"a":"b"} x)",
                            R"({"a":"\q"})", R"({"a":"\u12"})"}) {
        EXPECT_FALSE(json::flatStrings(bad)) << bad;
    }
}

TEST(WebSettingsFile, SavedFileLoadsBackAndSavesTheSameBytes) {
    const std::string file =
        savedBytes(R"({"address":"0012-6F-00A1B2","name":"Kitchen","pin":"4321",)"
                   R"("role":"master","baud":"9600","stop_bits":"2","echo":"off"})");
    // savedBytes hands back the answer itself when it holds no bytes, so this stops the test on an
    // error text instead of loading that as a file.
    ASSERT_NE(file.find("[INFORMATION]"), std::string::npos) << file;
    EXPECT_NE(file.find("\r\n"), std::string::npos);
    const std::string loaded =
        vt_load_vtl(reinterpret_cast<const uint8_t*>(file.data()), static_cast<int>(file.size()));
    for (const char* part : {R"("name":"Kitchen")", R"("baud":"9600")", R"("stop_bits":"2")",
                             R"("echo":"off")", R"("address":"0012-6F-00A1B2")"}) {
        EXPECT_NE(loaded.find(part), std::string::npos) << part << " in " << loaded;
    }
    // The prefix {"settings": is 12 characters long; taking 13 off the length also drops the
    // closing brace, which leaves the inner object that the save expects.
    const std::string settings = loaded.substr(12, loaded.size() - 13); // {"settings":{...}}
    EXPECT_EQ(savedBytes(settings.c_str()), file);
    // In a raw literal \n stays a JSON escape, so the text is well-formed JSON and must be refused
    // for its value.
    EXPECT_NE(std::string(vt_save_vtl(R"({"name":"a\nb"})")).find("error"), std::string::npos);
    EXPECT_NE(std::string(vt_save_vtl("not json")).find("error"), std::string::npos);
}

TEST(WebSettingsFile, SchemaAndChecksComeFromTheEngine) {
    const std::string schema = vt_schema();
    EXPECT_NE(schema.find(R"({"key":"name","kind":"text","line":false,"max":31})"),
              std::string::npos)
        << schema;
    EXPECT_NE(schema.find(
                  R"("key":"parity","kind":"choice","line":true,"choices":["none","odd","even"])"),
              std::string::npos);
    EXPECT_NE(schema.find(R"("1200","2400")"), std::string::npos);
    // An empty answer means the value is accepted; a value too long and an unknown key both give a
    // message.
    EXPECT_EQ(std::string(vt_check("pin", "1234")), "");
    EXPECT_NE(std::string(vt_check("pin", "123456789")), "");
    EXPECT_NE(std::string(vt_check("nope", "1")), "");
}

} // namespace
