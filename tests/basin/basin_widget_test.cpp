// The window 消力池 driven through its controls with scripted dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "basin/basin_window.h"
#include "common/result_file.h"
#include "shell/qt_text.h"
#include "tests/support/test_files.h"
#include "tests/support/test_folders.h"
#include "tests/support/widget_actions.h"
#include "tests/support/window_fixture.h"

namespace tavrune {
namespace {

using testing::control;
using testing::TestFolders;
using testing::TestShell;

QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The next control of the keyboard order that can take the focus.
QWidget* nextFocusable(QWidget* from) {
    QWidget* next = from->nextInFocusChain();
    while (next != from && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
    return next;
}

class BasinWindowTest : public testing::WindowTest<BasinWindow> {
  protected:
    // Opens the window, with the shipped tables in 参数 unless told otherwise.
    void open(bool withTables = true) {
        if (withTables) folders.installShippedTables();
        WindowTest::open();
    }

    bool shown(const char* name) { return label(name)->isVisibleTo(window); }

    // Saves through the dialog and gives the file's text in UTF-8.
    std::string save() { return fromGbk(saveAs(folders.folders().results() / "basin.txt")); }

    // Exactly one error box of this window's form.
    void expectErrorPath() {
        ASSERT_EQ(shell.scripted.messages.size(), 1u);
        EXPECT_EQ(shell.scripted.messages[0].text, q("输入的计算数据有错误或不满足计算要求！"));
        EXPECT_EQ(shell.scripted.messages[0].title, q("错误"));
        EXPECT_EQ(shell.scripted.messages[0].icon, MessageIcon::Error);
        EXPECT_FALSE(shown("Lbloutput"));
        EXPECT_FALSE(shown("Lblmessage"));
        EXPECT_FALSE(shown("Lbldownstream"));
    }
    // What the calculation itself gives for the window's field texts, `type`
    // and the window's tables, every sill-height question cancelled: the
    // widget tests compare the window with it (the numbers are checked in
    // basin_calculation_test and the golden files).
    struct Expected {
        basin::BasinValues values;
        basin::BasinView view;
        std::string report() const {
            basin::BasinCaptions captions;
            basin::applyOutcome(view, captions);
            return fromGbk(testing::writtenBytes([&](ResultFileWriter& writer) {
                basin::writeBasinReport(writer, values, captions);
            }));
        }
    };
    Expected expected(basin::BasinType type) {
        basin::BasinInputs texts;
        for (const FieldRow<basin::BasinInputs>& row : basin::kBasinFields) {
            texts.*row.text = toCore(field(row.control)->text());
        }
        Expected result;
        basin::calculateBasin(
            texts, type, folders.folders().parameter(),
            [](const std::string&, const std::string&) { return std::string(); }, result.values,
            result.view);
        return result;
    }
    // The three labels show the captions of `e`, and only those it sets.
    void expectLabelsOf(const Expected& e) {
        EXPECT_TRUE(shown("Lbloutput"));
        EXPECT_EQ(captionOf("Lbloutput"), e.view.output.value());
        EXPECT_EQ(shown("Lblmessage"), e.view.message.has_value());
        if (e.view.message) {
            EXPECT_EQ(captionOf("Lblmessage"), *e.view.message);
        }
        EXPECT_EQ(shown("Lbldownstream"), e.view.downstream.has_value());
        if (e.view.downstream) {
            EXPECT_EQ(captionOf("Lbldownstream"), *e.view.downstream);
        }
    }
    void expectInfoBox() {
        ASSERT_EQ(shell.scripted.messages.size(), 1u);
        EXPECT_EQ(shell.scripted.messages[0].text, q("计算完毕！——请及时存盘！"));
        EXPECT_EQ(shell.scripted.messages[0].title, q("提 示"));
        EXPECT_EQ(shell.scripted.messages[0].icon, MessageIcon::Information);
    }
};

TEST_F(BasinWindowTest, OpensWithTheExcavatedTypeChosen) {
    open();
    EXPECT_EQ(window->windowTitle(), q("消力池设计"));
    EXPECT_TRUE(control<QRadioButton>(window, "Optbafflepool")->isChecked());
    EXPECT_TRUE(control<QRadioButton>(window, "Optbafflepool")->hasFocus());
    EXPECT_TRUE(label("Lblbafflepool")->isEnabled());
    EXPECT_FALSE(label("Lblbaffleridge")->isEnabled());
    EXPECT_FALSE(label("Lblbafflecolligate")->isEnabled());
    EXPECT_FALSE(button("Cmdsavefile")->isEnabled());
    EXPECT_FALSE(shown("Lbloutput"));
    EXPECT_FALSE(shown("Lblmessage"));
    EXPECT_FALSE(shown("Lbldownstream"));
    EXPECT_EQ(captionOf("Lbloutput"), "输出");
    EXPECT_EQ(captionOf("Lblmessage"), "输出1");
    EXPECT_EQ(captionOf("Lbldownstream"), "输出2");
    EXPECT_EQ(field("Txtvelocitycoefficient")->toolTip(), q("流速系数一般在0.80～1.00之间。"));
    EXPECT_EQ(field("Txtsubmerge")->toolTip(), q("淹没系数一般在1.05～1.10之间。"));
    const char* pairs[][3] = {
        {"Lblflow", "Txtflow", "11.3"},
        {"Lblbottomwidth", "Txtbottomwidth", "1"},
        {"Lbltailwaterdepth", "Txttailwaterdepth", "4"},
        {"Lblenergy", "Txtenergy", "13"},
        {"Lblvelocitycoefficient", "Txtvelocitycoefficient", "0.95"},
        {"Lblsubmerge", "Txtsubmerge", "1.05"},
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair[1]);
        EXPECT_EQ(label(pair[0])->buddy(), field(pair[1]));
        EXPECT_EQ(field(pair[1])->text(), q(pair[2]));
    }
    for (const char* frame : {"Frmselection", "Frmcanshu", "Frmresult"}) {
        EXPECT_NE(window->findChild<QGroupBox*>(q(frame)), nullptr) << frame;
    }
    // The keyboard order runs from the types through the buttons (图 形 after
    // End) to the fields.
    EXPECT_EQ(control<QRadioButton>(window, "Optbafflecolligate")->nextInFocusChain(),
              button("Cmdcalculate"));
    EXPECT_EQ(nextFocusable(button("Cmdend")), button("Cmdpicture"));
    EXPECT_EQ(nextFocusable(button("Cmdpicture")), field("Txtflow"));
    EXPECT_EQ(nextFocusable(field("Txtvelocitycoefficient")), field("Txtsubmerge"));
}

TEST_F(BasinWindowTest, CalculateAtOnceDesignsAnExcavatedBasinAndSaves) {
    open();
    calculate();
    expectInfoBox();
    EXPECT_TRUE(button("Cmdsavefile")->isEnabled());
    const Expected excavated = expected(basin::BasinType::Excavated);
    ASSERT_TRUE(excavated.view.message && !excavated.view.downstream);
    expectLabelsOf(excavated);
    // Save writes the values of the last Calculate, not what the fields hold
    // now, and the downstream label's design caption.
    field("Txtflow")->setText(QStringLiteral("99"));
    const std::string saved = save();
    EXPECT_EQ(saved, excavated.report());
    EXPECT_NE(saved.find("流量Q＝11.3(m^3/s)\r\n"), std::string::npos);
    EXPECT_TRUE(saved.ends_with("\r\n输出2\r\n"));
    EXPECT_EQ(shell.scripted.saveDialogs.at(0).proposedName, q("计算成果"));
}

TEST_F(BasinWindowTest, SillDefaultShowsTheDownstreamVerdict) {
    open();
    choose("Optbaffleridge");
    EXPECT_TRUE(label("Lblbaffleridge")->isEnabled());
    EXPECT_FALSE(label("Lblbafflepool")->isEnabled());
    calculate();
    expectInfoBox();
    const Expected sill = expected(basin::BasinType::Sill);
    ASSERT_TRUE(sill.view.message && sill.view.downstream);
    expectLabelsOf(sill);
    // Choosing another type clears the display and disables Save.
    choose("Optbafflepool");
    EXPECT_FALSE(shown("Lbloutput"));
    EXPECT_FALSE(shown("Lblmessage"));
    EXPECT_FALSE(shown("Lbldownstream"));
    EXPECT_FALSE(button("Cmdsavefile")->isEnabled());
}

TEST_F(BasinWindowTest, CombinedDefaultAsksOnceAndCancelKeepsTheSill) {
    open();
    choose("Optbafflecolligate");
    calculate();
    ASSERT_EQ(shell.scripted.inputs.size(), 1u);
    EXPECT_EQ(shell.scripted.inputs[0].title, q("单位(m)"));
    EXPECT_EQ(shell.scripted.inputs[0].prompt,
              q("如果下游按淹没度为1.05的淹没出流计算\n请按“取消”按钮。\n"
                "否则请输入新坎高值，建议坎高c＝0.77m～2.321m\n新坎高c＝"));
    expectInfoBox();
    const Expected combined = expected(basin::BasinType::Combined);
    ASSERT_TRUE(combined.view.message && !combined.view.downstream);
    expectLabelsOf(combined);
}

TEST_F(BasinWindowTest, CombinedRepeatedQuestionTakesTheLoweredSill) {
    open();
    choose("Optbafflecolligate");
    field("Txttailwaterdepth")->setText(QStringLiteral("5"));
    shell.scripted.inputAnswers = {QStringLiteral("3"), QStringLiteral("2")};
    calculate();
    ASSERT_EQ(shell.scripted.inputs.size(), 2u);
    EXPECT_EQ(shell.scripted.inputs[1].title, q("坎高(m)"));
    EXPECT_EQ(shell.scripted.inputs[1].prompt,
              q("消力坎高c＝3.0m，坎前是淹没出流，不需要挖深！\n"
                "请降低坎高，建议坎高c＝1.77m～2.321m\n新坎高值c＝"));
    expectInfoBox();
    EXPECT_NE(captionOf("Lbloutput").find("消力池坎高＝2.000(m)"), std::string::npos);
}

// The question box takes an answer of any length: 30000 ones (which overflowed
// the stack of a recursive pattern match) take the error path; 30000 zeros
// before a number read as that number.
TEST_F(BasinWindowTest, CombinedAnswerOfAnyLengthIsANumberOrTheErrorPath) {
    open();
    choose("Optbafflecolligate");
    shell.scripted.inputAnswers = {QString(30000, QLatin1Char('1'))};
    calculate();
    ASSERT_EQ(shell.scripted.messages.size(), 1u);
    EXPECT_EQ(shell.scripted.messages[0].title, q("错误"));
    EXPECT_EQ(shell.scripted.messages[0].icon, MessageIcon::Error);

    shell.scripted.clear();
    shell.scripted.inputAnswers = {QString(30000, QLatin1Char('0')) + QStringLiteral("2")};
    calculate();
    expectInfoBox();
    EXPECT_NE(captionOf("Lbloutput").find("消力池坎高＝2.000(m)"), std::string::npos);
}

// Calculate sets only the captions its outcome names and hides no label: a
// later run of the same type that does not set the downstream lines leaves
// the earlier verdict shown, and Save writes it as the last line.
TEST_F(BasinWindowTest, LaterRunsLeaveTheDownstreamCaptionTheyDoNotSet) {
    open();
    choose("Optbaffleridge");
    calculate();
    const std::string verdict =
        "消力坎下游是远离式水跃，需要建消能设施！\r\n下游总水头E0＝5.924(m)\r\n下游流速系数0.9";
    ASSERT_EQ(captionOf("Lbldownstream"), verdict);
    struct Step {
        const char* tailwater;
        const char* output;
        std::string message;  // leading part of Lblmessage
    };
    const Step steps[] = {
        {"5", nullptr, "消力池hc'＝0.768(m)"},  // drowned sill: details of its own
        {"6", "下游产生淹没水跃，不须修建消能设施！", "消力池hc'＝0.768(m)"},  // no basin needed
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.tailwater);
        shell.scripted.clear();
        field("Txttailwaterdepth")->setText(QString::fromUtf8(step.tailwater));
        calculate();
        expectInfoBox();
        if (step.output != nullptr) {
            EXPECT_EQ(captionOf("Lbloutput"), step.output);
        }
        EXPECT_EQ(captionOf("Lblmessage").rfind(step.message, 0), 0u) << captionOf("Lblmessage");
        EXPECT_TRUE(shown("Lblmessage"));
        EXPECT_TRUE(shown("Lbldownstream"));
        EXPECT_EQ(captionOf("Lbldownstream"), verdict);
        const std::string text = save();
        EXPECT_EQ(text.substr(text.size() - verdict.size() - 2), verdict + "\r\n");
    }
}

TEST_F(BasinWindowTest, SubmergedJumpForEveryType) {
    open();
    for (const char* option : {"Optbafflepool", "Optbaffleridge", "Optbafflecolligate"}) {
        SCOPED_TRACE(option);
        shell.scripted.clear();
        choose(option);
        field("Txttailwaterdepth")->setText(QStringLiteral("6"));
        calculate();
        expectInfoBox();
        EXPECT_TRUE(shell.scripted.inputs.empty());
        EXPECT_EQ(captionOf("Lbloutput"), "下游产生淹没水跃，不须修建消能设施！");
        EXPECT_TRUE(shown("Lbloutput"));
        EXPECT_FALSE(shown("Lblmessage"));
        EXPECT_TRUE(button("Cmdsavefile")->isEnabled());
    }
    const std::string text = save();
    EXPECT_EQ(text.substr(text.find("下游产生")),
              "下游产生淹没水跃，不须修建消能设施！\r\n输出1\r\n输出2\r\n");
}

struct ErrorCase {
    const char* name;
    const char* option;
    const char* fieldName;  // field typed before Calculate, or nullptr
    const char* text;
    std::vector<const char*> answers;
    bool tables;
    const char* table = nullptr;  // a table of our own written over the shipped one
};

// σs rises steeply with the ratio: the drowned-sill passes never settle.
std::string swingingTable() {
    std::string text;
    for (int k = 0; k < 19; ++k) {
        const float x = 0.40f + 0.02f * static_cast<float>(k);
        text += std::to_string(x) + (x < 0.73f ? ",0.8\r\n" : ",1\r\n");
    }
    return text;
}

TEST_F(BasinWindowTest, ErrorPathHidesResultsAndKeepsSave) {
    const ErrorCase cases[] = {
        {"φ = 1", "Optbafflepool", "Txtvelocitycoefficient", "1", {}, true},
        {"σj = 1.11", "Optbaffleridge", "Txtsubmerge", "1.11", {}, true},
        {"field overflows", "Optbafflepool", "Txtflow", "1e400", {}, true},
        {"field beyond single range", "Optbafflepool", "Txtenergy", "1e39", {}, true},
        {"no contracted depth", "Optbafflepool", "Txtenergy", "3", {}, true},
        {"excavated search gives up", "Optbafflepool", "Txtvelocitycoefficient", "0.6", {}, true},
        {"drowned sill without table", "Optbaffleridge", "Txttailwaterdepth", "5", {}, false},
        {"drowned sill never settles",
         "Optbaffleridge",
         "Txttailwaterdepth",
         "5",
         {},
         true,
         "swinging"},
        {"short table", "Optbafflecolligate", nullptr, "", {}, true, "0.5,1\r\n0.6,0.9\r\n"},
        {"combined without table", "Optbafflecolligate", nullptr, "", {}, false},
        {"combined answer not a number", "Optbafflecolligate", nullptr, "", {"abc"}, true},
        {"combined depth search gives up", "Optbafflecolligate", nullptr, "", {"10"}, true},
        {"repeated question cancelled",
         "Optbafflecolligate",
         "Txttailwaterdepth",
         "5",
         {"3"},
         true},
        {"repeated question empty", "Optbafflecolligate", "Txttailwaterdepth", "5", {""}, true},
        {"repeated question not a number",
         "Optbafflecolligate",
         "Txttailwaterdepth",
         "5",
         {"3", "x"},
         true},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolders own;
        if (c.tables) own.installShippedTables();
        TestShell errorShell(own.folders());
        auto* w = new BasinWindow(errorShell);
        std::unique_ptr<BasinWindow> guard(w);
        w->show();
        control<QRadioButton>(w, c.option)->click();
        // A first successful calculation enables Save and shows the results.
        if (c.tables) {
            control<QPushButton>(w, "Cmdcalculate")->click();
            ASSERT_TRUE(control<QPushButton>(w, "Cmdsavefile")->isEnabled());
        } else {
            control<QLineEdit>(w, "Txttailwaterdepth")->setText(QStringLiteral("6"));
            control<QPushButton>(w, "Cmdcalculate")->click();
            control<QLineEdit>(w, "Txttailwaterdepth")->setText(QStringLiteral("4"));
        }
        ASSERT_TRUE(control<QLabel>(w, "Lbloutput")->isVisibleTo(w));
        errorShell.scripted.clear();
        if (c.table != nullptr) {
            own.writeParameter("ymxx.txt", std::string(c.table) == "swinging"
                                               ? swingingTable()
                                               : std::string(c.table));
        }
        if (c.fieldName != nullptr) control<QLineEdit>(w, c.fieldName)->setText(q(c.text));
        for (const char* answer : c.answers) errorShell.scripted.inputAnswers.push_back(q(answer));
        control<QPushButton>(w, "Cmdcalculate")->click();
        ASSERT_EQ(errorShell.scripted.messages.size(), 1u);
        EXPECT_EQ(errorShell.scripted.messages[0].title, q("错误"));
        EXPECT_EQ(errorShell.scripted.messages[0].icon, MessageIcon::Error);
        EXPECT_FALSE(control<QLabel>(w, "Lbloutput")->isVisibleTo(w));
        EXPECT_FALSE(control<QLabel>(w, "Lblmessage")->isVisibleTo(w));
        EXPECT_FALSE(control<QLabel>(w, "Lbldownstream")->isVisibleTo(w));
        EXPECT_TRUE(control<QPushButton>(w, "Cmdsavefile")->isEnabled());
    }
}

TEST_F(BasinWindowTest, ErrorBeforeAnySuccessLeavesSaveDisabled) {
    open();
    field("Txtvelocitycoefficient")->setText(QStringLiteral("1"));
    calculate();
    expectErrorPath();
    EXPECT_FALSE(button("Cmdsavefile")->isEnabled());
}

TEST_F(BasinWindowTest, ReturnAndEnd) {
    open();
    button("Cmdreturn")->click();
    QApplication::processEvents();
    EXPECT_EQ(shell.menuOpened, 1);
    EXPECT_EQ(shell.menuRestored, 0);
    EXPECT_TRUE(window.isNull());  // the window closed and deleted itself
    open(false);
    button("Cmdend")->click();
    EXPECT_EQ(shell.programEnded, 1);
}

}  // namespace
}  // namespace tavrune
