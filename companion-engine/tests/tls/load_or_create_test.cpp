#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "tls/tls.hpp"
#include "tls_test_helpers.hpp"

namespace vimo::engine {
namespace {

namespace fs = std::filesystem;
using test::openssl_fingerprint;
using test::read_file;
using test::replace_all;

class LoadOrCreate : public ::testing::Test {
protected:
    test::TempDir dir;
    fs::path cert = dir / "config/vimo/companion-cert.pem";
    fs::path key = dir / "config/vimo/companion-key.pem";

    TlsMaterial create() {
        auto m = load_or_create(cert, key);
        if (!m) ADD_FAILURE() << m.error().chain();
        return m ? m.value() : TlsMaterial{};
    }

    // Names in the folder, to catch temporary files left behind.
    std::vector<std::string> folder_entries(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

void write_text(const fs::path& p, std::string_view text) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

mode_t mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

bool is_lower_hex_64(const std::string& s) {
    return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

TEST_F(LoadOrCreate, CreatesOnceThenReturnsTheStoredFilesUnchanged) {
    const TlsMaterial first = create();

    // The folders did not exist; both files are there now, and nothing else.
    EXPECT_EQ(folder_entries(cert.parent_path()),
              (std::vector<std::string>{"companion-cert.pem", "companion-key.pem"}));
    EXPECT_EQ(read_file(cert), first.cert_pem);
    EXPECT_EQ(read_file(key), first.key_pem);
    EXPECT_TRUE(is_lower_hex_64(first.fingerprint)) << first.fingerprint;
    EXPECT_EQ(first.fingerprint, openssl_fingerprint(first.cert_pem));

    const TlsMaterial second = create();
    EXPECT_EQ(second.cert_pem, first.cert_pem);
    EXPECT_EQ(second.key_pem, first.key_pem);
    EXPECT_EQ(second.fingerprint, first.fingerprint);
}

TEST_F(LoadOrCreate, KeepsAnyStoredTextWhoseFirstCertificateDecodes) {
    const TlsMaterial original = create();
    const std::string other_cert = [] {
        test::TempDir other;
        return load_or_create(other / "c.pem", other / "k.pem")->cert_pem;
    }();

    struct Case {
        const char* name;
        std::string cert_text;
        std::string key_text;
    };
    const Case cases[] = {
        {"CRLF line endings", replace_all(original.cert_pem, "\n", "\r\n"), original.key_pem},
        {"blank lines inside the block", replace_all(original.cert_pem, "\n", "\n\n"),
         original.key_pem},
        {"two certificate blocks, text around",
         "# identity\n" + original.cert_pem + other_cert + "end\n", original.key_pem},
        // The key is not looked at here; a bad one surfaces at server start.
        {"key that is not a key", original.cert_pem, "not a key at all\n"},
    };
    for (const Case& c : cases) {
        test::TempDir d;
        d.write("c.pem", c.cert_text);
        d.write("k.pem", c.key_text);
        auto m = load_or_create(d / "c.pem", d / "k.pem");
        ASSERT_TRUE(m) << c.name << ": " << m.error().chain();
        EXPECT_EQ(m->fingerprint, original.fingerprint) << c.name;
        EXPECT_EQ(m->cert_pem, c.cert_text) << c.name;
        EXPECT_EQ(m->key_pem, c.key_text) << c.name;
        EXPECT_EQ(read_file(d / "c.pem"), c.cert_text) << c.name;
    }
}

TEST_F(LoadOrCreate, RegeneratesBothFilesWhenTheStoredIdentityIsUnusable) {
    const TlsMaterial original = create();

    struct Case {
        const char* name;
        std::function<void(const fs::path& cert, const fs::path& key)> damage;
    };
    const Case cases[] = {
        {"key missing", [](auto&, auto& k) { fs::remove(k); }},
        {"certificate missing", [](auto& c, auto&) { fs::remove(c); }},
        {"certificate empty", [](auto& c, auto&) { write_text(c, ""); }},
        {"END before BEGIN",
         [&](auto& c, auto&) {
             write_text(c, "-----END CERTIFICATE-----\n-----BEGIN CERTIFICATE-----\n");
         }},
        {"body not base64",
         [&](auto& c, auto&) {
             write_text(c, replace_all(original.cert_pem, "\n-----END", "*\n-----END"));
         }},
        {"certificate not UTF-8",
         [&](auto& c, auto&) { write_text(c, original.cert_pem + "\xff\n"); }},
        {"key not UTF-8", [&](auto&, auto& k) { write_text(k, original.key_pem + "\xc0\xaf\n"); }},
    };
    for (const Case& c : cases) {
        // A world-readable key that gets replaced must not stay world-readable.
        test::TempDir d;
        const fs::path cp = d / "c.pem";
        const fs::path kp = d / "k.pem";
        d.write("c.pem", original.cert_pem);
        d.write("k.pem", original.key_pem);
        ::chmod(kp.c_str(), 0644);
        c.damage(cp, kp);

        auto m = load_or_create(cp, kp);
        ASSERT_TRUE(m) << c.name << ": " << m.error().chain();
        EXPECT_NE(m->fingerprint, original.fingerprint) << c.name;
        EXPECT_EQ(m->fingerprint, openssl_fingerprint(m->cert_pem)) << c.name;
        EXPECT_EQ(read_file(cp), m->cert_pem) << c.name;
        EXPECT_EQ(read_file(kp), m->key_pem) << c.name;
        EXPECT_EQ(mode_of(kp), 0600u) << c.name;
    }
}

TEST_F(LoadOrCreate, KeyIsOwnerOnlyAndCertificateFollowsTheUmask) {
    for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{0}, mode_t{0277}}) {
        test::TempDir d;
        const mode_t old = ::umask(mask);
        auto m = load_or_create(d / "c.pem", d / "k.pem");
        ::umask(old);
        ASSERT_TRUE(m) << m.error().chain();
        EXPECT_EQ(mode_of(d / "c.pem"), 0666u & ~mask) << "umask " << std::oct << mask;
        EXPECT_EQ(mode_of(d / "k.pem"), 0600u) << "umask " << std::oct << mask;
    }
}

TEST_F(LoadOrCreate, WriteFailuresNameTheFileAndLeaveNoTemporaries) {
    // A regular file where a folder should be makes writing fail even as root.
    dir.write("blocker", "I am a file\n");

    {
        const fs::path c = dir / "blocker/sub/companion-cert.pem";
        auto m = load_or_create(c, dir / "blocker/sub/companion-key.pem");
        ASSERT_FALSE(m);
        EXPECT_EQ(m.error().message(), "writing cert to " + c.string());
        ASSERT_NE(m.error().cause(), nullptr);
        EXPECT_EQ(m.error().cause()->message(), "Not a directory");
    }
    {
        // The certificate goes in, the key cannot: the new certificate stays.
        const fs::path c = dir / "ok/companion-cert.pem";
        const fs::path k = dir / "blocker/companion-key.pem";
        auto m = load_or_create(c, k);
        ASSERT_FALSE(m);
        EXPECT_EQ(m.error().message(), "writing key to " + k.string());
        ASSERT_NE(m.error().cause(), nullptr);
        EXPECT_FALSE(m.error().cause()->message().empty());
        EXPECT_TRUE(certificate_fingerprint(read_file(c)).has_value());
        EXPECT_EQ(folder_entries(dir / "ok"), std::vector<std::string>{"companion-cert.pem"});
    }
    {
        // An unreadable certificate path leads to regeneration, and a
        // folder cannot be replaced by a file.
        const fs::path c = dir.mkdir("folder-as-cert");
        auto m = load_or_create(c, dir / "folder-key.pem");
        ASSERT_FALSE(m);
        EXPECT_EQ(m.error().message(), "writing cert to " + c.string());
        EXPECT_TRUE(fs::is_empty(c));
    }
    EXPECT_EQ(folder_entries(dir.path()),
              (std::vector<std::string>{"blocker", "folder-as-cert", "ok"}));
    EXPECT_EQ(read_file(dir / "blocker"), "I am a file\n");
}

TEST_F(LoadOrCreate, RelativePathsWithoutAFolderWork) {
    const fs::path old_cwd = fs::current_path();
    fs::current_path(dir.path());
    auto m = load_or_create("companion-cert.pem", "companion-key.pem");
    fs::current_path(old_cwd);
    ASSERT_TRUE(m) << m.error().chain();
    EXPECT_EQ(read_file(dir / "companion-cert.pem"), m->cert_pem);
    EXPECT_EQ(read_file(dir / "companion-key.pem"), m->key_pem);
}

}  // namespace
}  // namespace vimo::engine
