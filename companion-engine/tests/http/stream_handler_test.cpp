/*
 * Tests the stream endpoint end to end through a Router, and the FileBody reader beneath it. SetUp
 * writes a 5000-byte patterned file and a few odd entries into a temporary share, then builds
 * AppState and a Router whose blocking executor is a two-thread pool. get() sends an authorized
 * request with an optional Range header. Each response body is a BodySource, which drain() pulls
 * chunk by chunk on its own io_context until it ends or fails. The FileBody tests drive the reader
 * directly to check the chunk size limit and what happens when the file shrinks mid-read.
 */
#include "http/stream_handler.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "http/file_body.hpp"
#include "support/run_router.hpp"
#include "support/temp_dir.hpp"

namespace vimo::engine::http {
namespace {

namespace asio = boost::asio;

// Drains a response body on a private io_context.
struct Drained {
    // Every data chunk appended in arrival order; after a failure it holds only what arrived
    // before it.
    std::string bytes;
    bool failed = false;
    // Size of the biggest single data chunk, so a test can check that no read went past the chunk
    // limit.
    std::size_t largest_chunk = 0;
};

// Loops on source.next() until a chunk reports end or failed. A failed chunk sets the flag and
// stops the loop without appending. Every data chunk is appended and counted toward largest_chunk.
Drained drain(BodySource& source) {
    asio::io_context ioc;
    Drained out;
    auto fut = asio::co_spawn(
        ioc,
        [&]() -> asio::awaitable<void> {
            for (;;) {
                Chunk c = co_await source.next();
                if (c.status == ChunkStatus::end) co_return;
                if (c.status == ChunkStatus::failed) {
                    out.failed = true;
                    co_return;
                }
                out.largest_chunk = std::max(out.largest_chunk, c.bytes.size());
                out.bytes.append(static_cast<const char*>(c.bytes.data()), c.bytes.size());
            }
        },
        asio::use_future);
    // Nothing else is queued on this context, so run() returns as soon as the coroutine finishes;
    // fut.get() then rethrows any exception the coroutine let escape.
    ioc.run();
    fut.get();
    return out;
}

class StreamTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // Handed to the router as opts.blocking, separate from the io_context that drain runs on.
    asio::thread_pool pool{2};
    std::shared_ptr<AppState> state;
    std::unique_ptr<Router> router;
    std::string content;

    void SetUp() override {
        content.resize(5000);
        // Byte i is i*7 plus one for each full 256-byte block, truncated to char. For example, i=1
        // gives 7 and i=300 gives 2101, stored as 53. Adding i/256 stops the pattern repeating
        // every 256 bytes, so a range served from the wrong offset does not match by accident.
        for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 256);
        dir.write("share/movie.MKV", content);
        dir.write("share/empty.ts", "");
        dir.write("share/notes", "abc");
        dir.mkdir("share/folder.mp4");
        // The share is configured as Films, and every request below names it films. The same
        // string is passed here and sent as the authorization header.
        auto cfg = CompanionConfig::create(8770, "K7M2QX", "pc", {{"Films", dir / "share"}});
        ASSERT_TRUE(cfg.ok());
        state = AppState::create(std::move(*cfg));
        RouterOptions opts;
        opts.blocking = pool.get_executor();
        router = std::make_unique<Router>(state, opts);
    }

    // Builds the query from the share and the raw path text. Callers pass percent-encoded paths as
    // they would appear on the wire.
    Response get(const std::string& path, std::optional<std::string> range = std::nullopt,
                 std::string method = "GET") {
        std::vector<Header> headers{{"authorization", "K7M2QX"}};
        if (range) headers.push_back({"range", *range});
        return test::run_request(*router, test::make_request(method, "/vimo/v1/stream?share=films&path=" + path, headers));
    }
};

// Each case gives the expected status, first byte and byte count. A range that is malformed,
// unsatisfiable, multi-part or in the wrong case does not give an error: it falls back to 200 with
// the whole 5000 bytes. For example, bytes=5000- and bytes=10-5 both return the full file.
TEST_F(StreamTest, RangeTable) {
    const struct {
        std::optional<std::string> range;
        unsigned status;
        std::uint64_t first;
        std::uint64_t count;
    } cases[] = {
        {std::nullopt, 200, 0, 5000},
        {"bytes=0-1023", 206, 0, 1024},
        {"bytes=0-", 206, 0, 5000},
        {"bytes=4000-99999", 206, 4000, 1000},
        {"bytes=-500", 206, 4500, 500},
        {"bytes=-9000", 206, 0, 5000},
        {" bytes= 10 - 20 ", 206, 10, 11},
        {"bytes=4999-", 206, 4999, 1},
        {"bytes=5000-", 200, 0, 5000},
        {"bytes=10-5", 200, 0, 5000},
        {"bytes=-0", 200, 0, 5000},
        {"bytes=-", 200, 0, 5000},
        {"bytes=abc-", 200, 0, 5000},
        {"Bytes=0-1", 200, 0, 5000},
        {"bytes=0-1,5-9", 200, 0, 5000},
        {"bytes=0-1\xC3\xA9", 200, 0, 5000},
        {"bytes=0-\x01", 200, 0, 5000},
    };
    for (const auto& c : cases) {
        const std::string what = c.range.value_or("<none>");
        Response r = get("movie.MKV", c.range);
        ASSERT_EQ(r.status, c.status) << what;
        // Headers must arrive in exactly this order and number. content-length always equals the
        // bytes actually sent, not the file size.
        std::vector<Header> expected{{"content-type", "video/x-matroska"},
                                     {"accept-ranges", "bytes"},
                                     {"content-length", std::to_string(c.count)}};
        // Only a 206 carries content-range, with an inclusive end. For example, bytes=-500 gives
        // first 4500 and count 500, so the header is bytes 4500-4999/5000.
        if (c.status == 206) {
            expected.push_back({"content-range", "bytes " + std::to_string(c.first) + "-" +
                                                     std::to_string(c.first + c.count - 1) + "/5000"});
        }
        ASSERT_EQ(r.headers.size(), expected.size()) << what;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(r.headers[i].name, expected[i].name) << what;
            EXPECT_EQ(r.headers[i].value, expected[i].value) << what;
        }
        // std::get throws if the body is not a streaming BodySource, which fails the test for that
        // case.
        auto& source = std::get<std::unique_ptr<BodySource>>(r.body);
        const Drained d = drain(*source);
        EXPECT_FALSE(d.failed) << what;
        EXPECT_EQ(d.bytes, content.substr(c.first, c.count)) << what;
    }
}

// A zero-length file has no satisfiable range. Even bytes=0-0 gives a plain 200 with
// content-length 0, no content-range, and an empty body.
TEST_F(StreamTest, EmptyFileIgnoresRanges) {
    for (const char* range : {"bytes=0-", "bytes=-1", "bytes=0-0"}) {
        Response r = get("empty.ts", range);
        EXPECT_EQ(r.status, 200u);
        EXPECT_EQ(*r.header("content-length"), "0");
        EXPECT_EQ(*r.header("content-type"), "video/mp2t");
        EXPECT_EQ(r.header("content-range"), nullptr);
        EXPECT_EQ(drain(*std::get<std::unique_ptr<BodySource>>(r.body)).bytes, "");
    }
}

// A folder, the share root, a missing name and an encoded NUL all give 404 with the same body. An
// encoded ../ escape gives 403.
TEST_F(StreamTest, Failures) {
    const struct {
        std::string path;
        unsigned status;
        std::string body;
    } cases[] = {
        {"folder.mp4", 404, "not found"},
        {"", 404, "not found"},  // the share root is a folder
        {"missing.mkv", 404, "not found"},
        {"..%2Fetc%2Fpasswd", 403, "path not allowed"},
        {"movie.MKV%00.txt", 404, "not found"},
    };
    for (const auto& c : cases) {
        Response r = get(c.path);
        EXPECT_EQ(r.status, c.status) << c.path;
        EXPECT_EQ(test::body_text(r), c.body) << c.path;
    }
    // Only the body text is checked for an unknown share; the status is not asserted.
    Response unknown = test::run_request(
        *router, test::make_request("GET", "/vimo/v1/stream?share=nope&path=movie.MKV", {{"authorization", "K7M2QX"}}));
    EXPECT_EQ(test::body_text(unknown), "unknown share");
}

TEST_F(StreamTest, UnknownExtensionIsOctetStream) {
    Response r = get("notes");
    EXPECT_EQ(*r.header("content-type"), "application/octet-stream");
}

// A reader that opens a FIFO blocks until some writer appears. No writer ever does here, so the
// test returning at all shows the handler refuses the FIFO without waiting on it.
TEST_F(StreamTest, FifoIsRefusedWithoutHanging) {
    const auto fifo = dir / "share/pipe.ts";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Response r = get("pipe.ts");
    EXPECT_EQ(r.status, 404u);
}

TEST(FileBody, LargeFileComesInBoundedChunks) {
    test::TempDir dir;
    // Byte i is i mod 251, so a chunk placed at the wrong offset differs unless the shift is a
    // multiple of 251.
    std::string data(1'000'000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 251);
    const auto path = dir.write("f", data);
    asio::thread_pool pool(1);
    // The reader gets an open descriptor, the length it should deliver, the largest chunk it may
    // return, and the pool its reads run on.
    FileBody body(::open(path.c_str(), O_RDONLY), data.size(), kStreamChunkSize, pool.get_executor());
    const Drained d = drain(body);
    EXPECT_FALSE(d.failed);
    EXPECT_EQ(d.bytes, data);
    // Equality with the limit shows that chunks reach the limit and that none is larger.
    EXPECT_EQ(d.largest_chunk, kStreamChunkSize);
}

// FileBody is told to expect 600,000 bytes, but after the first chunk the file is cut to 300,000.
// The reader must stop with failed once the real data runs out, not fill the rest of the promised
// length.
TEST(FileBody, ShrinkingFileAbortsInsteadOfPadding) {
    test::TempDir dir;
    const auto path = dir.write("f", std::string(600'000, 'x'));
    asio::thread_pool pool(1);
    FileBody body(::open(path.c_str(), O_RDONLY), 600'000, kStreamChunkSize, pool.get_executor());

    asio::io_context ioc;
    std::vector<ChunkStatus> seen;
    std::size_t bytes = 0;
    auto fut = asio::co_spawn(
        ioc,
        [&]() -> asio::awaitable<void> {
            Chunk first = co_await body.next();
            seen.push_back(first.status);
            bytes += first.bytes.size();
            // The truncation happens on the coroutine's thread between two next() calls, so no
            // read is in flight while the file shrinks.
            std::filesystem::resize_file(path, 300'000);
            for (;;) {
                Chunk c = co_await body.next();
                seen.push_back(c.status);
                bytes += c.bytes.size();
                if (c.status != ChunkStatus::data) co_return;
            }
        },
        asio::use_future);
    ioc.run();
    fut.get();
    // The last status must be failed and the total delivered must be exactly the 300,000 bytes
    // that still exist.
    EXPECT_EQ(seen.back(), ChunkStatus::failed);
    EXPECT_EQ(bytes, 300'000u);
}

}  // namespace
}  // namespace vimo::engine::http
