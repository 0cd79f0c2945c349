// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program's command line: a project to open, --help and
// --version (answered before Qt starts), and usage errors.
#include "ui/start_arguments.h"

#include <QtTest>
#include <cstdio>
#include <string>
#include <vector>

namespace qvl::ui {
namespace {

std::vector<char*> Argv(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return argv;
}

// What AnswerInformationalOption printed, and its status (-1: none).
std::pair<int, std::string> Answer(std::vector<std::string> args) {
  args.insert(args.begin(), "quorvalen");
  std::vector<char*> argv = Argv(args);
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  const std::optional<int> status =
      AnswerInformationalOption(static_cast<int>(args.size()), argv.data(), out);
  std::fclose(out);
  std::string printed(text, size);
  std::free(text);
  return {status ? *status : -1, printed};
}

}  // namespace

class StartArgumentsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void informationalOptionsAreAnsweredAnywhereBeforeADoubleDash_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("printed");
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "GNU GPL version 3 or later";
    QTest::newRow("-v after a file") << QStringList{"a.QVL", "-v"} << 0 << QVL_VERSION;
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: quorvalen [FILE.QVL]";
    QTest::newRow("-h") << QStringList{"-h"} << 0 << "--version";
    QTest::newRow("a file named --help") << QStringList{"--", "--help"} << -1 << "";
    QTest::newRow("nothing") << QStringList{} << -1 << "";
  }
  void informationalOptionsAreAnsweredAnywhereBeforeADoubleDash() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, printed);
    std::vector<std::string> list;
    for (const QString& arg : args) list.push_back(arg.toStdString());
    const auto [gotStatus, gotText] = Answer(list);
    QCOMPARE(gotStatus, status);
    if (printed.isEmpty()) {
      QCOMPARE(QString::fromStdString(gotText), QString());
    } else {
      QVERIFY2(QString::fromStdString(gotText).contains(printed), gotText.c_str());
    }
  }

  void theRestIsAtMostOneFileAndNoOtherOption_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("project");
    QTest::addColumn<QString>("error");
    QTest::newRow("none") << QStringList{} << ""
                          << "";
    QTest::newRow("one file") << QStringList{"site.QVL"} << "site.QVL"
                              << "";
    QTest::newRow("after --") << QStringList{"--", "-odd.QVL"} << "-odd.QVL"
                              << "";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << ""
                                    << "unknown option '--bogus'";
    QTest::newRow("two files") << QStringList{"a.QVL", "b.QVL"} << "a.QVL"
                               << "only one project file";
  }
  void theRestIsAtMostOneFileAndNoOtherOption() {
    QFETCH(QStringList, args);
    QFETCH(QString, project);
    QFETCH(QString, error);
    std::vector<std::string> list{"quorvalen"};
    for (const QString& arg : args) list.push_back(arg.toStdString());
    std::vector<char*> argv = Argv(list);
    const StartArguments start = ParseStartArguments(static_cast<int>(list.size()), argv.data());
    QCOMPARE(QString::fromStdString(start.project), project);
    if (error.isEmpty()) {
      QCOMPARE(QString::fromStdString(start.error), QString());
    } else {
      QVERIFY2(QString::fromStdString(start.error).contains(error), start.error.c_str());
    }
  }
};

}  // namespace qvl::ui

QTEST_MAIN(qvl::ui::StartArgumentsTest)
#include "start_arguments_test.moc"
