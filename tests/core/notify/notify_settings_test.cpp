// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
// The [Notify] section of the settings file: defaults, mail only with a server and a recipient,
// and values that cannot be used (an address that could add a header, a server of another kind).

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/notify/notify_settings.h"

namespace lumas {
namespace {

struct SettingsCase {
    const char* name;
    const char* file;  // the settings file's text; nullptr: no file
    const char* smtpUrl;
    QStringList mailTo;
    int linkLostMinutes;
    bool desktop;
    bool mailOn;
    int problems;
};

class NotifySettingsTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(NotifySettingsTest, ReadsTheNotifySection) {
    const SettingsCase& c = GetParam();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Settings.ini"));
    if (c.file != nullptr) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.file);
    }
    const NotifySettingsRead read = readNotifySettings(path);
    EXPECT_EQ(read.settings.smtpUrl, QString::fromUtf8(c.smtpUrl));
    EXPECT_EQ(read.settings.mailTo, c.mailTo);
    EXPECT_EQ(read.settings.linkLostAfter.count(), c.linkLostMinutes);
    EXPECT_EQ(read.settings.desktop, c.desktop);
    EXPECT_EQ(read.settings.mailOn(), c.mailOn);
    EXPECT_EQ(static_cast<int>(read.problems.size()), c.problems);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotifySettingsTest,
    ::testing::Values(
        SettingsCase{"NoFile", nullptr, "", {}, 5, true, false, 0},
        SettingsCase{"AllSet",
                     "[notify]\r\nSmtpUrl=smtp://mail.lab.example:25\r\nMailFrom=lumas@lab.example"
                     "\r\nMailTo= ops@lab.example , night@lab.example\r\nLinkLostMinutes=10\r\n"
                     "Desktop=0\r\n",
                     "smtp://mail.lab.example:25",
                     {"ops@lab.example", "night@lab.example"},
                     10,
                     false,
                     true,
                     0},
        SettingsCase{"ServerWithoutRecipient",
                     "[Notify]\nSmtpUrl=smtp://mail:25\n",
                     "smtp://mail:25",
                     {},
                     5,
                     true,
                     false,
                     0},
        SettingsCase{"ServerOfAnotherKind",
                     "[Notify]\nSmtpUrl=file:///etc/passwd\nMailTo=ops@lab.example\n",
                     "",
                     {"ops@lab.example"},
                     5,
                     true,
                     false,
                     1},
        SettingsCase{"AddressesThatCannotBeUsed",
                     "[Notify]\nSmtpUrl=smtp://mail:25\nMailTo=ops@lab.example,x@y>\\r\\nBcc: "
                     "z@w,nobody\nLinkLostMinutes=0\n",
                     "smtp://mail:25",
                     {"ops@lab.example"},
                     5,
                     true,
                     true,
                     3}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) {
        return std::string(info.param.name);
    });

TEST(MailAddress, OnlyPlainAddressesPass) {
    for (const char* good : {"ops@lab.example", "a.b+c@x"}) {
        EXPECT_FALSE(mailAddressFault(QString::fromUtf8(good))) << good;
    }
    for (const char* bad : {"", "ops", "@lab", "ops@", "a@b@c", "a b@c", "a@b>", "\"a\"@b",
                            "a@b\r\nBcc: c@d", "ä@b"}) {
        EXPECT_TRUE(mailAddressFault(QString::fromUtf8(bad))) << bad;
    }
}

}  // namespace
}  // namespace lumas
