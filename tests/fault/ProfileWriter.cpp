// Saves profiles through the model's editor, one save after the other, until it is
// killed; ProfileKillTest kills it at random moments. Started with the number of
// the first save; servers.json must hold the list of the save before it.
//
// Prints "ready" once the model has loaded the file and "saved <n>" after each
// save that went through; any refusal ends the program with status 1 and the
// model's text.
#include "ReraziDevara/Model/OstrelModel.h"
#include "ReraziDevara/Model/OstrelPrompts.h"
#include "tests/fault/SavePlan.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Saving asks nothing; a question means the save took a path it should not.
class NoPrompts final : public OstrelPrompts {
public:
    Answer alert(const Alert&) override { return Answer::dismissed; }
    std::optional<QString> chooseFile(const FileChoice&) override { return std::nullopt; }
};

// Unbuffered, so that a line printed is a line the test reads, even after SIGKILL.
void report(const std::string& line) {
    const std::string text = line + '\n';
    const char* next = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, next, left);
        if (written <= 0)
            ::_exit(1);
        next += written;
        left -= static_cast<size_t>(written);
    }
}

int refuse(const QString& text) {
    report("refused: " + text.toStdString());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const QCoreApplication application(argc, argv);
    if (argc != 2)
        return refuse(QStringLiteral("usage: fault_profile_writer <first save>"));
    const int first = std::stoi(argv[1]);

    NoPrompts prompts;
    OstrelModel model(false, prompts);
    if (model.error())
        return refuse(*model.error());
    if (model.profiles() != SavePlan::listAfter(first - 1))
        return refuse(
            QStringLiteral("servers.json does not hold the list of save %1").arg(first - 1));
    report("ready");

    // Bounded, so that a test that never kills it still ends.
    for (int n = first; n < first + 10'000; ++n) {
        model.beginEdit(SavePlan::savedBy(n));
        model.saveDraft();
        if (model.error() || model.editing())
            return refuse(model.error().value_or(QStringLiteral("editor stayed open")));
        report("saved " + std::to_string(n));
    }
    return 0;
}
