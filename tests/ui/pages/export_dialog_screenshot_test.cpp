// The CSV export dialog on a real OpenGL context (Xvfb + llvmpipe) with the
// wallet's fonts and theme: once as it opens and once after an export, with
// the path box. Saved as export_transactions_open.png and
// export_transactions_done.png in the test's HOME for a person to look at,
// and checked for a card of the dialog's width in the middle.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "../../main/gl_wallet_look.h"
#include "app/app.h"
#include "dialog_shot_support.h"
#include "tx_fixture.h"
#include "ui/pages/history/export_transactions_dialog.h"

namespace {

using namespace quorvex;

constexpr int kWidth = 1024;
constexpr int kHeight = 640;

TransactionInfo entry(const char* txid, const char* type, double amount, int confirmations) {
    return test::makeTransaction(txid, type, amount, 1700000000, confirmations,
                                 "zs1qv8exampleshieldedpaymentaddress0f3k9");
}

TEST(ExportDialogScreenshot, OpenAndDone) {
    test::GlTestWindow window;
    if (!window.open(kWidth, kHeight, "export dialog")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();

    ASSERT_TRUE(test::loadWalletLook(window));

    App app;
    app.walletState.transactions = {entry("a1", "receive", 1.25, 12), entry("a2", "send", -0.5, 0),
                                    entry("a3", "mined", 3.0, 101)};
    const auto frame = [&] {
        test::drawShotBackdrop(kWidth, kHeight);
        ui::ExportTransactionsDialog::render(&app);
    };

    struct Shot {
        const char* file;
        bool exported;
    };
    for (const Shot shot : {Shot{"export_transactions_open.png", false}, Shot{"export_transactions_done.png", true}}) {
        ui::ExportTransactionsDialog::show();
        ui::ExportTransactionsDialog::setFileName("quorvex_transactions_20250102_030405.csv");
        if (shot.exported) ui::ExportTransactionsDialog::exportNow(app.walletState.transactions);
        for (int i = 0; i < 8; ++i) window.render(frame);
        const std::vector<std::uint8_t> rgba = window.readBackBuffer();
        const std::string path = test::screenshotPath(shot.file);
        ASSERT_NE(stbi_write_png(path.c_str(), kWidth, kHeight, 4, rgba.data(), kWidth * 4), 0);
        std::cout << "export dialog: " << path << "\n";

        // Something drawn across the middle rows, about the dialog's width
        // (the band, because a long exported path moves the rows).
        int card = -1;
        for (int row = kHeight / 2 - 40; row <= kHeight / 2 + 40; row += 4)
            card = std::max(card, test::middleRowCardWidth(rgba, kWidth, kHeight, row));
        ASSERT_GE(card, 0) << shot.file;
        EXPECT_LE(card, 540) << shot.file;
        EXPECT_GT(card, 200) << shot.file;
        EXPECT_EQ(ui::ExportTransactionsDialog::exportedPath().empty(), !shot.exported);
    }
    ui::ExportTransactionsDialog::close();
}

}  // namespace
