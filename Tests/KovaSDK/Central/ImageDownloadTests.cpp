#include "KovaSDK/Extensions/UIImageView.h"
#include "KovaSDK/Extensions/UIView.h"
#include "Platform/Foundation/Activity.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/UIKit/UIActivityIndicatorView.h"
#include "Tests/KovaSDK/Central/CentreFixture.h"
#include "Tests/Support/HTTPCall.h"
#include "Tests/Support/LoopbackServer.h"
#include "Tests/Support/ManualClock.h"
#include "Tests/Support/NameServer.h"
#include "Tests/Support/NetworkNamespace.h"
#include "Tests/Support/Numbered.h"
#include "Tests/Support/ProcessResources.h"
#include "Tests/Support/TestPlatform.h"
#include "Tests/Support/Waiting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <fstream>

namespace kova {
namespace {

using tests::comesTrue;
using tests::fetch;
using tests::Gate;
using tests::LoopbackServer;
using tests::makeRequest;
using tests::ManualClock;
using tests::NameServer;
using tests::NetworkNamespace;
using tests::ProcessResources;
using tests::Reply;
using tests::TemporaryFolder;
using tests::TestPlatform;
using namespace std::chrono_literals;

class ImageDownloadTest : public testing::Test {
protected:
    // Decodes data that begins with "PNG", to a picture as wide as the rest is long; "BIG" is too costly.
    ImageDownloadTest()
        : m_previous(UIImage::setDecoder([](const Data& data) -> UIImage::Decoded {
            if (data.text().starts_with("BIG"))
                return std::unexpected {"decoding it takes too much"};
            if (!data.text().starts_with("PNG"))
                return nullptr;
            const auto width = static_cast<double>(data.size() - 3);
            return std::make_shared<const UIImage>(CGSize {.width = width, .height = 1}, std::make_shared<int>(0));
        }))
    {
    }
    ~ImageDownloadTest() override
    {
        UIImage::setDecoder(std::move(m_previous));
        imageCache().removeAllObjects();
    }

    // Waits for the session and runs what it left on the main queue, until nothing is under way but animations.
    void finish()
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!m_platform.platform.settle(1ms)) {
            DispatchQueue::drainMain();
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        }
    }

    void pass(std::chrono::milliseconds time)
    {
        m_clock.advance(time);
        DispatchQueue::drainMain();
    }

    UIImage::Decoder m_previous;
    const TestPlatform m_platform {MainLoop::Host};
    ManualClock m_clock;
    LoopbackServer m_server;
    std::shared_ptr<UIImageView> m_view = std::make_shared<UIImageView>();
};

TEST_F(ImageDownloadTest, OnlyAGoodReplyIsShownAndEachTakesTheOverlayOff)
{
    struct Row {
        const char* name;
        Reply reply;
        bool isShown;
    };
    const auto picture = [](int status, const char* type, const char* body) {
        return Reply::status(status, body, {{"Content-Type", type}});
    };
    const Row rows[] {
        {"good", picture(200, "image/png", "PNG1"), true},
        {"parameters and capitals", picture(200, "Image/PNG; q=1", "PNG22"), true},
        {"any type that begins so", picture(200, "imagery", "PNG333"), true},
        {"another type", picture(200, "text/plain", "PNG1"), false},
        {"no type", Reply::status(200, "PNG1"), false},
        {"created", picture(201, "image/png", "PNG1"), false},
        {"not found", picture(404, "image/png", "PNG1"), false},
        {"cannot be decoded", picture(200, "image/png", "GIF"), false},
        {"nothing", picture(200, "image/png", ""), false},
        {"broken off", Reply::close(), false},
    };
    for (const auto& [name, reply, isShown] : rows) {
        const auto view = std::make_shared<UIImageView>();
        const auto address = m_server.url(tests::numbered("/", &name - &rows[0].name)).absoluteString();
        m_server.enqueue(reply);
        lock(*view);
        downloaded(view, address);
        finish();
        EXPECT_EQ(view->image() != nullptr, isShown) << name;
        EXPECT_EQ(imageCache().object(address) != nullptr, isShown) << name;
        EXPECT_EQ(imageCache().object(address), view->image()) << name;
        EXPECT_TRUE(view->viewWithTag(busyOverlayTag)) << name << ": it fades first";
        pass(200ms);
        EXPECT_FALSE(view->viewWithTag(busyOverlayTag)) << name;
    }
}

TEST_F(ImageDownloadTest, OtherSchemesFailAndWhatIsNoURLDoesNothing)
{
    const std::pair<const char*, bool> rows[] {{"file:///etc/hostname", true}, {"ftp://127.0.0.1/a.png", true},
        {"a.png", true}, {"", false}, {"no url", false}, {"http://[", false}};
    for (const auto& [address, fails] : rows) {
        const auto view = std::make_shared<UIImageView>();
        lock(*view);
        downloaded(view, address);
        finish();
        pass(1s);
        EXPECT_EQ(view->viewWithTag(busyOverlayTag) == nullptr, fails) << address;
        EXPECT_FALSE(view->image()) << address;
    }
}

TEST_F(ImageDownloadTest, AViewThatIsGoneLeavesThePictureInTheCache)
{
    const auto gate = std::make_shared<Gate>();
    m_server.enqueue(Reply::status(200, "PNG1", {{"Content-Type", "image/png"}}).held(gate));
    const auto address = m_server.url("/late.png").absoluteString();
    lock(*m_view);
    downloaded(m_view, address);
    ASSERT_TRUE(m_server.waitForRequests(1));
    const std::weak_ptr view = m_view;
    m_view.reset();
    EXPECT_TRUE(view.expired()) << "a download does not keep its view";
    gate->open();
    finish();
    EXPECT_TRUE(imageCache().object(address));
}

TEST_F(ImageDownloadTest, WhatIsRefusedIsSaidWithoutSecrets)
{
    const auto port = std::to_string(m_server.port());
    const auto picture
        = [](const std::string& body) { return Reply::status(200, body, {{"Content-Type", "image/png"}}); };
    struct Row {
        std::string address;
        Reply reply;
        std::string said;
    };
    const auto at = "KovaSDK: the picture at http://127.0.0.1:" + port;
    const Row rows[] {
        {"http://127.0.0.1:" + port + "/a.png", picture("BIG"),
            at + "/a.png is not shown: decoding it takes too much\n"},
        {"http://user:word@127.0.0.1:" + port + "/a@b?token=c/@d#e", picture("BIG"),
            at + "/a@b is not shown: decoding it takes too much\n"},
        {"http://user:word@127.0.0.1:" + port + "?token=c", picture("BIG"),
            at + " is not shown: decoding it takes too much\n"},
        {"http://127.0.0.1:" + port + "/b.png", Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\nb"),
            at + "/b.png is not shown: The reply is larger than 32 MiB\n"},
        {"http://127.0.0.1:" + port + "/c.png", picture("GIF"), ""},
        {"http://127.0.0.1:" + port + "/d.png", Reply::status(404), ""},
    };
    for (const auto& [address, reply, said] : rows) {
        m_server.enqueue(reply);
        testing::internal::CaptureStderr();
        downloaded(m_view, address);
        finish();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), said);
        EXPECT_FALSE(imageCache().object(address));
    }
}

TEST_F(ImageDownloadTest, DecodingHoldsUpNoExchange)
{
    const auto gate = std::make_shared<Gate>();
    std::atomic<int> decoding = 0;
    std::atomic<int> most = 0;
    UIImage::setDecoder([&, gate](const Data&) -> UIImage::Decoded {
        most = std::max(most.load(), ++decoding);
        EXPECT_FALSE(URLSession::shared()->isOnCompletionThread());
        gate->enter({});
        --decoding;
        return std::make_shared<const UIImage>();
    });
    m_server.setDefault(Reply::status(200, "PNG", {{"Content-Type", "image/png"}}));
    for (int number = 0; number < 20; ++number)
        downloaded(m_view, m_server.url(tests::numbered("/", number)).absoluteString());
    ASSERT_TRUE(comesTrue([&] { return decoding == 1; }));
    EXPECT_EQ(fetch(*URLSession::shared(), makeRequest(m_server.url("/event"), "POST", "x")).response->statusCode, 200);
    EXPECT_EQ(decoding, 1);
    EXPECT_FALSE(m_platform.platform.settle(1ms)) << "a picture that is decoded is under way";
    gate->open();
    finish();
    EXPECT_EQ(most, 1) << "one after another";
    EXPECT_EQ(m_server.requests().size(), 21U);
}

TEST_F(ImageDownloadTest, SixteenAreFetchedAtOnceAndTheOthersInOrder)
{
    constexpr std::size_t count = 60;
    std::array<LoopbackServer, 4> servers;
    std::array<std::shared_ptr<Gate>, 4> gates;
    for (std::size_t index = 0; index < servers.size(); ++index) {
        gates.at(index) = std::make_shared<Gate>();
        servers.at(index).setDefault(Reply::status(200, "PNG1", {{"Content-Type", "image/png"}}).held(gates.at(index)));
    }
    const auto requests = [&] {
        std::size_t sum = 0;
        for (const auto& server : servers)
            sum += server.requests().size();
        return sum;
    };
    for (std::size_t number = 0; number < count; ++number)
        downloaded(m_view, servers.at(number % servers.size()).url(tests::numbered("/", number)).absoluteString());
    ASSERT_TRUE(comesTrue([&] { return requests() == 16; }));
    EXPECT_FALSE(comesTrue([&] { return requests() > 16; }, 200ms));
    EXPECT_EQ(fetch(*URLSession::shared(), makeRequest(m_server.url("/event"), "POST", "x")).summary(), "200 ");
    for (std::size_t number = 16; number < count; ++number) {
        // Where the next one goes to, so that it finds a connection.
        gates.at(number % gates.size())->pass();
        ASSERT_TRUE(comesTrue([&] { return requests() == number + 1; }));
        const auto target = tests::numbered("/", number);
        EXPECT_EQ(servers.at(number % servers.size()).requests().back().target, target) << "in order";
    }
    for (const auto& gate : gates)
        gate->open();
    finish();
    for (std::size_t number = 0; number < count; ++number) {
        const auto address = servers.at(number % servers.size()).url(tests::numbered("/", number)).absoluteString();
        EXPECT_TRUE(imageCache().object(address)) << number;
    }
}

TEST_F(ImageDownloadTest, HostsThatCannotBeResolvedTakeFewThreadsAndDescriptors)
{
    if (!NetworkNamespace::isInside())
        return NetworkNamespace::runThisTestInside();
    const NetworkNamespace network;
    const TemporaryFolder folder;
    const auto configuration = folder.path() / "resolv.conf";
    std::ofstream {configuration} << "nameserver 127.0.0.1\n";
    network.run("mount --bind " + configuration.string() + " /etc/resolv.conf");
    constexpr std::uint16_t domainPort = 53;
    NameServer nameServer {domainPort};
    // Threads and descriptors that are made once are there now.
    EXPECT_EQ(fetch(*URLSession::shared(), makeRequest(m_server.url("/first"), "POST", "x")).summary(), "200 ");
    const auto before = ProcessResources::now();
    for (int number = 0; number < 300; ++number)
        downloaded(m_view, tests::numbered("http://host-", number) + ".kova.example/a.png");
    for (int number = 0; number < 16; ++number)
        ASSERT_TRUE(nameServer.waitForQuestion(10s));
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(fetch(*URLSession::shared(), makeRequest(m_server.url("/event"), "POST", "x")).summary(), "200 ");
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 2s);
    const auto under = ProcessResources::now();
    EXPECT_LE(under.threads, before.threads + 16);
    // A name server's socket and a pair to tell curl, for each.
    EXPECT_LE(under.fileDescriptors, before.fileDescriptors + 3 * 16 + 8);
    nameServer.fail();
    finish();
    EXPECT_EQ(m_server.requests().size(), 2U);
}

TEST_F(ImageDownloadTest, TheEndOfThePlatformCancelsThoseThatWait)
{
    {
        const TestPlatform platform {MainLoop::Host};
        LoopbackServer server;
        server.setDefault(Reply::never());
        // So many that each must not begin within the end of another.
        for (int number = 0; number < 20'000; ++number)
            downloaded(m_view, server.url(tests::numbered("/", number)).absoluteString());
        ASSERT_TRUE(server.waitForRequests(6));
    }
    EXPECT_TRUE(Activity::waitUntilIdle(std::chrono::steady_clock::now() + 10s));
    const TestPlatform platform {MainLoop::Host};
    m_server.setDefault(Reply::status(200, "PNG1", {{"Content-Type", "image/png"}}));
    const auto address = m_server.url("/after.png").absoluteString();
    downloaded(m_view, address);
    finish();
    EXPECT_TRUE(imageCache().object(address));
}

TEST_F(ImageDownloadTest, TheCacheIsBoundedAndShrinksWhenTheCentreIsClosed)
{
    constexpr std::size_t mebibyte = 1024 * 1024;
    UIImage::setDecoder([](const Data&) -> UIImage::Decoded {
        return std::make_shared<const UIImage>(
            CGSize {.width = 4, .height = 4}, std::make_shared<int>(0), 3 * mebibyte);
    });
    m_server.setDefault(Reply::status(200, "PNG", {{"Content-Type", "image/png"}}));
    std::vector<std::string> addresses;
    for (int number = 0; number < 30; ++number)
        addresses.push_back(m_server.url(tests::numbered("/", number)).absoluteString());
    const auto fetchAll = [&] {
        for (const auto& address : addresses) {
            downloaded(m_view, address);
            finish();
        }
    };
    const auto cached = [&] {
        return std::ranges::count_if(
            addresses, [](const auto& address) { return imageCache().object(address) != nullptr; });
    };
    const std::weak_ptr<const UIImage> first = [&] {
        tests::Centre centre {{tests::record("a")}};
        centre.open();
        fetchAll();
        EXPECT_EQ(cached(), 64 / 3);
        EXPECT_TRUE(imageCache().object(addresses.back()));
        EXPECT_FALSE(imageCache().object(addresses.front()));
        auto shown = imageCache().object(addresses[15]);
        centre.list()->closeCentral();
        centre.layOut();
        pass(1s);
        return shown;
    }();
    EXPECT_EQ(cached(), 8 / 3);
    EXPECT_TRUE(imageCache().object(addresses[15])) << "the last that was used stays";
    // A picture that arrives late finds the small cache.
    fetchAll();
    EXPECT_EQ(cached(), 8 / 3);
    EXPECT_TRUE(first.expired());
}

TEST_F(ImageDownloadTest, TheOverlayIsPutOnOnceAndItsWheelTurnsWhenItHasFadedIn)
{
    m_view->setFrame({0, 0, 40, 60});
    lock(*m_view);
    lock(*m_view);
    ASSERT_EQ(m_view->subviews().size(), 1U);
    m_view->layoutIfNeeded();
    const auto& overlay = *m_view->subviews().front();
    EXPECT_EQ(overlay.frame(), (CGRect {0, 0, 40, 60}));
    EXPECT_EQ(overlay.backgroundColor(), UIColor::withWhite(0, 0.4));
    EXPECT_EQ(overlay.alpha(), 1);
    const auto* wheel = dynamic_cast<UIActivityIndicatorView*>(overlay.subviews().front().get());
    ASSERT_TRUE(wheel);
    EXPECT_EQ(wheel->frame(), (CGRect {1.5, 11.5, 37, 37}));

    pass(299ms);
    EXPECT_FALSE(wheel->isAnimating());
    pass(1ms);
    EXPECT_TRUE(wheel->isAnimating());

    unlock(*m_view);
    EXPECT_EQ(overlay.alpha(), 0);
    unlock(*m_view);
    pass(200ms);
    EXPECT_TRUE(m_view->subviews().empty());
    unlock(*m_view);

    // An overlay whose view went in the meantime.
    lock(*m_view);
    unlock(*m_view);
    m_view.reset();
    pass(1s);
}

} // namespace
} // namespace kova
