// Where the Google client comes from: the saved configuration, the environment, the developer's client
// files and dotenv files, and the hint the status shows of the id.
#include <gtest/gtest.h>

#include <map>

#include "commands/google/client_config.h"
#include "commands/google/status.h"
#include "google_fixture.h"

using namespace larkspur;
using namespace larkspur::google;
using larkspur::testing::GoogleStore;
using larkspur::testing::read_text;
using larkspur::testing::write_text;
namespace fs = std::filesystem;

namespace {

// Builds the text of a client JSON file. The id and secret are pasted in unescaped. The extra
// "other" member shows that keys besides these two are accepted.
std::string client_file(const std::string& id, const std::string& secret = "") {
    return R"({"client_id": ")" + id + R"(", "client_secret": ")" + secret + R"(", "other": 1})";
}

}  // namespace

// Read together, the rows give the search order: the saved config, then the environment id, then
// client files in the working directory, its native/ folder and its parent, then .env files. For
// the secret, the store's beats the saved file's. The environment's secret loses to a client
// file's but wins over a .env's, and it is used alone when no id is found.
TEST_F(GoogleStore, ClientConfigurationComesFromTheFirstSourceThatHasAnId) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;  // relative to the app's temporary root
        std::map<std::string, std::string> env;
        std::string stored_secret;
        std::string id, secret;
    } cases[] = {
        {"saved config, secret from the store",
         {{"data/com.larkspur.automation/google_oauth_config.json", client_file(" saved-id ", "file-secret")},
          {"work/cwd/google_oauth.client.json", client_file("dev-id")}},
         {{"GOOGLE_OAUTH_CLIENT_ID", "env-id"}}, "store-secret", " saved-id ", "store-secret"},
        {"saved config, a secret of an older file",
         {{"data/com.larkspur.automation/google_oauth_config.json", client_file("saved-id", "file-secret")}}, {}, "",
         "saved-id", "file-secret"},
        {"blank saved id falls through to the environment",
         {{"data/com.larkspur.automation/google_oauth_config.json", client_file("   ", "x")}},
         {{"GOOGLE_OAUTH_CLIENT_ID", "env-id"}, {"GOOGLE_OAUTH_CLIENT_SECRET", "env-secret"}}, "", "env-id",
         "env-secret"},
        {"an environment id of blanks stops there",
         {{"work/cwd/google_oauth.client.json", client_file("dev-id")}}, {{"GOOGLE_OAUTH_CLIENT_ID", "  "}}, "", "  ",
         ""},
        {"client file in the working directory",
         {{"work/cwd/google_oauth.client.json", client_file("cwd-id", "cwd-secret")},
          {"work/cwd/native/google_oauth.client.json", client_file("native-id")}},
         {{"GOOGLE_OAUTH_CLIENT_SECRET", "env-secret"}}, "", "cwd-id", "cwd-secret"},
        {"a blank or broken client file is skipped",
         {{"work/cwd/google_oauth.client.json", client_file(" ")},
          {"work/cwd/native/google_oauth.client.json", "{\"client_id\": \"native-id\"} x"},
          {"work/google_oauth.client.json", client_file("parent-id")}},
         {}, "", "parent-id", ""},
        {"client file under native/", {{"work/cwd/native/google_oauth.client.json", client_file("native-id", "n")}}, {},
         "", "native-id", "n"},
        {".env with the environment's secret winning",
         {{"work/cwd/.env", "GOOGLE_OAUTH_CLIENT_ID=dot-id\nGOOGLE_OAUTH_CLIENT_SECRET=dot-secret\n"}},
         {{"GOOGLE_OAUTH_CLIENT_SECRET", "env-secret"}}, "", "dot-id", "env-secret"},
        {"a secret alone in .env is not carried into ../.env",
         {{"work/cwd/.env", "GOOGLE_OAUTH_CLIENT_SECRET=first\n"},
          {"work/.env", "GOOGLE_OAUTH_CLIENT_ID=parent-id\nGOOGLE_OAUTH_CLIENT_SECRET=parent-secret"}},
         {}, "", "parent-id", "parent-secret"},
        {"nothing: no id, the environment's secret", {}, {{"GOOGLE_OAUTH_CLIENT_SECRET", "env-secret"}}, "", "",
         "env-secret"},
    };
    // Data and work are wiped before each row so that an earlier row's files cannot answer. cwd()
    // is recreated afterwards because it lies under work.
    for (const auto& c : cases) {
        fs::remove_all(app.root() / "data");
        fs::remove_all(app.root() / "work");
        fs::create_directories(cwd());
        for (const auto& [rel, text] : c.files) write_text(app.root() / rel, text);
        env = c.env;
        (void)secrets->remove("client_secret");
        // The item is removed first and put back only when the row names one, so an empty
        // stored_secret means the store holds none.
        if (!c.stored_secret.empty()) secrets->put("client_secret", c.stored_secret);
        GoogleOAuthConfig got = resolve_google_client_config(app);
        // Ids come back untrimmed: " saved-id " keeps its spaces. An environment id of two spaces
        // ends the search as found, while a blank saved id or a blank client file is passed over.
        EXPECT_EQ(got.client_id, c.id) << c.name;
        EXPECT_EQ(got.client_secret, c.secret) << c.name;
    }

    // The executable's folder comes after the working directory.
    fs::remove_all(app.root() / "work");
    fs::create_directories(cwd());
    write_text(app.root() / "bin/google_oauth.client.json", client_file("exe-id"));
    ResolveContext with_exe = context();
    with_exe.exe_dir = app.root() / "bin";
    EXPECT_EQ(resolve_google_client_config(app, with_exe).client_id, "exe-id");
    // A .env id in the working directory still loses to the client file beside the executable.
    write_text(cwd() / ".env", "GOOGLE_OAUTH_CLIENT_ID=dot-id");
    EXPECT_EQ(resolve_google_client_config(app, with_exe).client_id, "exe-id");
}

// Keys and values are trimmed, and the value runs to the line end, so "a=b=c" keeps its later
// signs. A trailing CR is dropped. Outer double quotes and then single quotes are stripped:
// "'both'" gives both, while '"kept"' keeps its double quotes.
TEST(GoogleDotenv, LinesAreReadAsTheDeveloperWroteThem) {
    struct Case {
        const char* text;
        std::string id, secret;
    } cases[] = {
        {"GOOGLE_OAUTH_CLIENT_ID = \"quoted-id\" \r\n", "quoted-id", ""},
        {"export GOOGLE_OAUTH_CLIENT_ID=x\n# GOOGLE_OAUTH_CLIENT_ID=y\nGOOGLE_OAUTH_CLIENT_ID\n", "", ""},
        {"GOOGLE_OAUTH_CLIENT_SECRET=a=b=c", "", "a=b=c"},
        {"GOOGLE_OAUTH_CLIENT_ID=\"'both'\"\nGOOGLE_OAUTH_CLIENT_SECRET='\"kept\"'", "both", "\"kept\""},
        {"GOOGLE_OAUTH_CLIENT_ID=first\ngoogle_oauth_client_id=lower\nGOOGLE_OAUTH_CLIENT_ID=second", "second", ""},
        {"   \n\tGOOGLE_OAUTH_CLIENT_ID=\t spaced \t", "spaced", ""},
    };
    // A line with export, a leading #, no '=' or a lowercase key sets nothing, and a repeated key
    // ends with its last value.
    for (const auto& c : cases) {
        DotenvValues v = parse_dotenv(c.text);
        EXPECT_EQ(v.client_id, c.id) << c.text;
        EXPECT_EQ(v.client_secret, c.secret) << c.text;
    }
}

// Blank ids give no hint. Up to twelve characters show whole; longer ids keep the first six and
// last four around an ellipsis, so the thirteen of abcdefghijklm give abcdef…jklm.
TEST_F(GoogleStore, HintShowsShortIdsWholeAndLongOnesCut) {
    EXPECT_EQ(status_client_id_hint({"", ""}), std::nullopt);
    EXPECT_EQ(status_client_id_hint({"   ", ""}), std::nullopt);
    EXPECT_EQ(status_client_id_hint({"abcdefghijkl", ""}), "abcdefghijkl");
    EXPECT_EQ(status_client_id_hint({"abcdefghijklm", ""}), "abcdef…jklm");
    EXPECT_EQ(status_client_id_hint({"123-abc.apps.googleusercontent.com", ""}), "123-ab….com");
}
