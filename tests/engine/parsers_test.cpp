/*
 * Checks how received bytes become fields of a settings record, through the receive path and not
 * by handing text to a parser. A test arms a rule with sent(), feeds the reply with receive(),
 * then has the state parse what its line buffer holds. The record belongs to the test and is not
 * reset between two parses, so values set beforehand show which items the parser left alone. The
 * limits on names, PINs and addresses are tested just at and past their ends.
 */
#include "step_fixture.h"

#include <string>

namespace {

class Parsers : public StepFixture {
protected:
    // Receives a listing for "ATI1" and parses it into `record`.
    void parseListing(const std::string& listing,
                      ListingVariant variant = ListingVariant::Standard) {
        // The rule has to be in force before the bytes arrive, since it decides which lines stay
        // in the buffer.
        sent("ATI1", Rule::Listing);
        receive(listing);
        state.parseSettingsListing(record, variant);
    }

    ModemSettings record;
};

TEST_F(Parsers, RealisticListingFillsEveryItem) {
    // Starts away from the expected 7, so the index can only come from the code '5' in the
    // listing.
    record.baudIndex = 0;
    parseListing(std::string(kListingBody) + std::string(kListingTrailer));
    EXPECT_EQ(record.atC, 0);
    EXPECT_EQ(record.bondAddress, L"0012-6F-A1B2C3");
    EXPECT_EQ(record.bondAddressPlain, L"00126FA1B2C3");
    EXPECT_EQ(record.atE, 1);
    EXPECT_EQ(record.atH, 1);
    EXPECT_EQ(record.atL, '5');
    EXPECT_EQ(record.baudIndex, 7);
    EXPECT_EQ(record.name, L"Vantorell");
    EXPECT_EQ(record.atO, 1);
    EXPECT_EQ(record.pinCode, L"1234");
    EXPECT_EQ(record.atQ, 1);
    EXPECT_EQ(record.atR, 1);
    EXPECT_EQ(record.atS, 1);
    EXPECT_EQ(record.atX, 0);
}

TEST_F(Parsers, MissingItemsKeepTheirValues) {
    record.atR = 1;
    record.name = L"kept";
    record.bondAddress = L"1111-11-111111";
    parseListing("ATC=1\r\nATQ=0\r\n");
    EXPECT_EQ(record.atC, 1);
    EXPECT_EQ(record.atR, 1);
    EXPECT_EQ(record.name, L"kept");
    EXPECT_EQ(record.bondAddress, L"1111-11-111111");
}

TEST_F(Parsers, NameIsCutAt31AndNeedsItsComma) {
    // Of 35 letters 31 are kept. The search covers 32, so scanning goes on at the last three
    // letters and still finds ATR.
    const std::string longName(35, 'n');
    parseListing("ATN=" + longName + ",\r\nATR=1\r\n");
    EXPECT_EQ(record.name, std::wstring(31, L'n'));
    EXPECT_EQ(record.atR, 1) << "scanning resumes after the 32 searched characters";

    // Without a comma the name runs on over the line end, up to 31 characters.
    parseListing("ATN=Kitchen\r\nATO=1\r\n");
    // The 16 characters up to the end of the text all belong to the name, so ATO is not read as an
    // item.
    EXPECT_EQ(record.name, L"Kitchen\r\nATO=1\r\n");
}

TEST_F(Parsers, PinSearchStopsAfter30ExceptOnTheMasterSide) {
    // One digit more than the standard search takes: 30 are kept there, all 31 on the master side.
    const std::string longPin(31, '7');
    parseListing("ATP=" + longPin + ",\r\n");
    EXPECT_EQ(record.pinCode, std::wstring(30, L'7'));
    parseListing("ATP=" + longPin + ",\r\n", ListingVariant::MasterSide);
    EXPECT_EQ(record.pinCode, std::wstring(31, L'7'));
}

TEST_F(Parsers, EchoAndAutoConnectNeedTheirEqualsSign) {
    record.atE = 5;
    record.atO = 5;
    parseListing("ATE1\r\nATO0\r\nATC=1\r\n");
    EXPECT_EQ(record.atE, 5);
    EXPECT_EQ(record.atO, 5);
    EXPECT_EQ(record.atC, 1);
}

TEST_F(Parsers, SingleLettersStoreTheCharacterMinusZero) {
    parseListing("ATG=A\r\nATM=2\r\n");
    // 65 - 48 = 17: the character is not checked to be a digit.
    EXPECT_EQ(record.atG, 'A' - '0');
    EXPECT_EQ(record.atM, 2);
}

TEST_F(Parsers, UnknownBaudCodeKeepsTheBaudIndex) {
    record.baudIndex = 3;
    parseListing("ATL=9\r\n");
    // The code is stored even though no speed belongs to it.
    EXPECT_EQ(record.atL, '9');
    EXPECT_EQ(record.baudIndex, 3);
}

TEST_F(Parsers, NameBytesAreDecodedFromUtf8) {
    parseListing("ATN=Caf\xc3\xa9,\r\n");
    EXPECT_EQ(record.name, L"Caf\u00e9");
}

TEST_F(Parsers, TruncatedListingEndsTextsAtTheReceivedBytes) {
    parseListing("ATD=0012-6F");
    EXPECT_EQ(record.bondAddress, L"0012-6F");
}

TEST_F(Parsers, AddressReplyRunsToTheCarriageReturnAndAtMost20) {
    const struct {
        std::string_view reply;
        // The address has 14 characters and " extra" 6, which makes exactly 20; " words" is cut
        // off.
        const wchar_t* address;
    } rows[] = {{"0012-6F-A1B2C3\r\n", L"0012-6F-A1B2C3"},
                {"0012-6F-A1B2C3 extra words\r\n", L"0012-6F-A1B2C3 extra"},
                {"\r\n", L""}};
    for (const auto& row : rows) {
        sent("ATB?", Rule::FirstReply);
        receive(row.reply);
        state.parseAddressReply(record);
        EXPECT_EQ(record.address, row.address) << row.reply;
    }
}

} // namespace
