#include "net/services/dns.h"

#include "net/transport/record.h"
#include "tests/support/fixture.h"

namespace tarnel::test {
namespace {

constexpr uint32_t mail_ip = ip(198, 51, 100, 25);

bytes address_record(uint32_t address = mail_ip) {
    return dns_record(1, be32(address));
}

struct Dns : Machine {
    // Servers answer through respond; an empty result is silence.
    void start(const std::string& configuration = "") {
        plug_in();
        start_stack("NAMESERVER=192.0.2.1\n" + configuration);
        asked.clear();
        network.on_udp = [this](const sent_frame& frame) {
            const bytes& query = frame.tcp.data;
            std::string name;
            for (size_t at = 12; query.at(at) != 0; at += 1 + query[at]) {
                name += (name.empty() ? "" : ".") + as_text(slice(query, at + 1, query[at]));
            }
            asked.push_back(name + "@" + std::to_string(frame.ip.destination & 0xFF));
            const bytes answer = respond(query);
            if (!answer.empty()) inject(udp_datagram(53, 997, answer, frame.ip.destination), 1);
        };
    }

    static uint32_t resolve(std::string name) {
        const uint32_t address = resolve_host(name.data());
        EXPECT_EQ(udp_socket_list, nullptr); // the resolver's record was on the stack
        return address;
    }

    std::function<bytes(const bytes&)> respond = [](const bytes& query) {
        return dns_answer(query, {address_record()});
    };
    std::vector<std::string> asked;
};

TEST_F(Dns, TheQueryOnTheWire) {
    start();
    EXPECT_EQ(resolve("[192.0.2.7]\r\n"), ip(192, 0, 2, 7));
    EXPECT_EQ(resolve_host(nullptr), 0U);
    EXPECT_EQ(resolve(" a.bc\nd"), mail_ip);
    ASSERT_THAT(network.sent, SizeIs(1));
    const segment& query = network.sent[0].tcp;
    EXPECT_EQ(query.data, hex("F001 0100 0001 0000 0000 0000 0161 026263 00 0001 0001"));
    EXPECT_EQ(std::tuple(query.source_port, query.destination_port), std::tuple(997, 53));
}

TEST_F(Dns, TheDomainIsTriedFirst) {
    respond = [](const bytes& query) { return dns_answer(query, {}, 0x8183); };
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"mail", {"mail.example.org@1", "mail@1"}},
        {"mail.", {"mail.example.org@1", "mail@1"}},
        {"mail.corp.", {"mail.corp@1", "mail.corp@1"}},
        {std::string(64, 'x'), {}},
        {"\t", {}},
    };
    for (const auto& [name, questions] : cases) {
        start("DOMAINSLIST=example.org\n");
        EXPECT_EQ(resolve(name), 0U);
        EXPECT_EQ(asked, questions);
    }
    std::string too_long;
    for (int label = 0; label < 254; ++label) too_long += "x.";
    EXPECT_EQ(resolve(too_long), 0U);
    EXPECT_THAT(asked, IsEmpty());
}

TEST_F(Dns, ASilentServerGetsFourTriesAndNoSecondSweep) {
    respond = [this](const bytes& query) {
        return asked.back().back() == '1' ? bytes{} : dns_answer(query, {}, 0x8183);
    };
    start("NAMESERVER=192.0.2.2\nDOMAINSLIST=d\nSOCKDELAY=0\n");
    EXPECT_THAT(ticks_taken([] { resolve("m"); }), about(seconds(30), 8));
    EXPECT_THAT(asked, ElementsAre("m.d@1", "m.d@1", "m.d@1", "m.d@1", "m.d@2", "m@2"));
}

TEST_F(Dns, ABareRefusalLeadsToTheNextServerAtOnce) {
    const std::pair<const char*, int> cases[] = {
        {"F001 8105 0000 0000 0000 0000", 1},
        {"F002 8105 0000 0000 0000 0000", 4}, // another identification
        {"F001 0105 0000 0000 0000 0000", 4}, // not a response
        {"F001 8100 0000 0000 0000 0000", 4}, // not an error
        {"F001 8105 0000 0000 0000 00", 4},
        {"F001 8105 0001 0000 0000 0000 0178 00 0001 0001", 4}, // another question
    };
    for (const auto& row : cases) {
        respond = [&](const bytes& query) {
            return asked.back() == "m@1" ? hex(row.first) : dns_answer(query, {address_record()});
        };
        start("NAMESERVER=192.0.2.2\n");
        EXPECT_EQ(resolve("m"), mail_ip);
        EXPECT_EQ(std::count(asked.begin(), asked.end(), "m@1"), row.second) << row.first;
    }
}

TEST_F(Dns, TheOverallLimitCutsTheTriesShort) {
    respond = [](const bytes&) { return bytes{}; };
    for (const char* setting : {"DOMAINTO=4\n", "SOCKDELAY=1\n"}) {
        start(setting);
        EXPECT_THAT(ticks_taken([] { resolve("m"); }), about(seconds(4)));
    }
}

TEST_F(Dns, NothingIsSentWithoutAServerOrAWayToIt) {
    start_stack("DOMAINSLIST=d\n");
    EXPECT_EQ(resolve("m"), 0U);
    EXPECT_EQ(world.console, "No nameserver defined!\n");
    start();
    network.absent = {host_ip};
    EXPECT_EQ(resolve("m"), 0U);
    EXPECT_THAT(network.sent, IsEmpty());
}

TEST_F(Dns, OnlyASoundAddressRecordIsTaken) {
    const bytes alias = dns_record(5, hex("0178 C00C"));
    const bytes tail = slice(address_record(), 2);
    const std::tuple<std::vector<bytes>, uint16_t, uint32_t> cases[] = {
        {{alias, dns_record(1, be32(1), 3), dns_record(1, bytes(16)), address_record()},
         0x8180,
         mail_ip},
        {{dns_record(16, bytes(200)), hex("0179 00") + slice(alias, 2), hex("C0E7") + tail},
         0x8180,
         mail_ip},
        {{alias}, 0x8180, 0},
        {{address_record()}, 0x8182, 0},
        {{address_record()}, 0x0180, 0},
        {{dns_record(1, bytes(3, 1))}, 0x8180, 0},
        {{slice(address_record(), 0, 15)}, 0x8180, 0},
        {{hex("C013") + tail}, 0x8180, 0},      // points at itself
        {{hex("0178 C013") + tail}, 0x8180, 0}, // grows without end
        {{hex("FFFF") + tail}, 0x8180, 0},
    };
    for (const auto& row : cases) {
        respond = [&](const bytes& query) {
            return dns_answer(query, std::get<0>(row), std::get<1>(row));
        };
        start();
        EXPECT_EQ(resolve("m"), std::get<2>(row)) << &row - cases;
        EXPECT_THAT(asked, SizeIs(1));
    }
}

TEST_F(Dns, AnswersToOtherQuestionsArePassedOver) {
    respond = [](const bytes& query) {
        for (const size_t differing : {1, 13, 16}) { // identification, name, type
            bytes other = query;
            other[differing] ^= 1;
            const bytes late = dns_answer(other, {address_record(1), bytes(600)});
            inject(udp_datagram(53, 997, late), differing);
        }
        bytes shouted = query;
        shouted[13] = 'M';
        inject(udp_datagram(53, 997, dns_answer(shouted, {address_record()})), 20);
        return bytes{};
    };
    start();
    EXPECT_EQ(resolve("m"), mail_ip);
    EXPECT_THAT(asked, SizeIs(1));
}

TEST_F(Dns, TheCacheKeepsEightShortNamesForAWhile) {
    start();
    const auto is_cached = [this](const std::string& name) {
        asked.clear();
        return resolve(name) == mail_ip && asked.empty();
    };
    for (const std::string& name : {std::string(31, 'a'), std::string(32, 'b')}) resolve(name);
    EXPECT_TRUE(is_cached(std::string(31, 'A')));
    EXPECT_FALSE(is_cached(std::string(32, 'b')));
    for (char name = 'c'; name <= 'j'; ++name) resolve({name});
    advance_clock(seconds(290));
    EXPECT_TRUE(is_cached("c"));
    EXPECT_FALSE(is_cached(std::string(31, 'a')));
    advance_clock(seconds(4));
    EXPECT_FALSE(is_cached("j"));
}

TEST_F(Dns, ReverseLookup) {
    respond = [](const bytes& query) {
        return dns_answer(query, {dns_record(12, hex("02 6D78 C01E"))});
    };
    start("DOMAINSLIST=example.org\n");
    char name[dns_name_size];
    ASSERT_TRUE(resolve_reverse(host_ip, name));
    EXPECT_STREQ(name, "mx.ARPA");
    EXPECT_THAT(asked, ElementsAre("1.2.0.192.IN-ADDR.ARPA@1"));
}

} // namespace
} // namespace tarnel::test
