// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "core/main_form/window_ports.h"

namespace lumas::test {

// Message boxes that record what they were asked to show instead of showing it; a confirmation
// is answered with `confirmAnswer`.
struct RecordedMessages final : MessageBoxes {
    struct Shown {
        QString kind;  // "warning", "information", "confirm" or "message"
        QString text;
        bool operator==(const Shown&) const = default;
    };
    void warning(const QString& text) override { shown.push_back({"warning", text}); }
    void information(const QString& text) override { shown.push_back({"information", text}); }
    bool confirm(const QString& text) override {
        shown.push_back({"confirm", text});
        return confirmAnswer;
    }
    void message(const QString& text) override { shown.push_back({"message", text}); }
    // A question of several answers: `askAnswer` when it is one of them, else the escape answer.
    int ask(const QString& text, const QStringList& answers, int escape) override {
        shown.push_back({"ask", text});
        asked.push_back(answers);
        return askAnswer >= 0 && askAnswer < answers.size() ? askAnswer : escape;
    }

    std::vector<Shown> shown;
    std::vector<QStringList> asked;  // the answers offered by each ask()
    bool confirmAnswer = true;
    int askAnswer = -1;
};

}  // namespace lumas::test
