// The grid layout fits the texts as the dialog font draws them: every built-in
// template lays out with each caption inside its control's text area and no
// two controls on top of each other; a column grows for a text too wide for
// it, a row for one too tall, and a label wraps before it widens.
#include "platform/DialogTemplate.h"
#include "platform/Fonts.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

bool Intersect(const plat::Rect& a, const plat::Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Inside(const plat::Rect& inner, const plat::Rect& outer)
{
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

// The one-line width of a text in the dialog font, from the font service.
int LineWidth(const std::string& text)
{
    plat::TextExtent e;
    EXPECT_TRUE(plat::GetTextExtent(text.c_str(), plat::kDialogTypeface, 0, plat::kDialogFontPixels, &e)) << text;
    return e.width;
}

std::string Describe(const plat::DialogTemplate& t, const plat::ControlTemplate& c, const plat::Rect& r)
{
    std::ostringstream s;
    s << t.name << ":" << c.line << " " << plat::ControlKindName(c.kind) << " \"" << c.text << "\" at [" << r.left
      << "," << r.top << " " << r.Width() << "x" << r.Height() << "]";
    return s.str();
}

// Everything that does not fit or overlaps in one template's layout, one line each.
std::vector<std::string> LayoutFaults(const plat::DialogTemplate& t)
{
    std::vector<std::string> faults;
    const plat::DialogLayout l = plat::LayoutDialog(t);
    const plat::Rect client{0, 0, l.width, l.height};
    const int lineHeight = plat::MeasureDialogText("x").lineHeight;
    // What each control covers: its rectangle, and a group box only its title
    // (the controls it frames stand inside it).
    std::vector<plat::Rect> covers(t.controls.size());
    for (size_t i = 0; i < t.controls.size(); i++) {
        const plat::ControlTemplate& c = t.controls[i];
        const plat::Rect r = l.controls[i];
        const std::string text = plat::DrawnControlText(c.text);
        const plat::Rect area = plat::ControlTextArea(c.kind, r);
        covers[i] = r;
        if (!Inside(r, client)) faults.push_back(Describe(t, c, r) + " reaches out of the dialog");
        if (text.empty() || area.Width() == 0) continue;
        if (!Inside(area, r)) faults.push_back(Describe(t, c, r) + ": its text area leaves it");
        if (c.kind == plat::ControlKind::GroupBox) {
            covers[i] = plat::Rect{area.left, area.top, area.left + LineWidth(text), area.bottom};
        }
        if (c.kind == plat::ControlKind::Label) {
            const plat::DialogTextSize s = plat::MeasureDialogText(text, area.Width());
            if (s.width > area.Width() || s.height > area.Height())
                faults.push_back(Describe(t, c, r) + ": wrapped text " + std::to_string(s.width) + "x" +
                                 std::to_string(s.height) + " in " + std::to_string(area.Width()) + "x" +
                                 std::to_string(area.Height()));
            continue;
        }
        const int width = LineWidth(text);
        if (width > area.Width() || lineHeight > area.Height())
            faults.push_back(Describe(t, c, r) + ": text " + std::to_string(width) + "x" + std::to_string(lineHeight) +
                             " in " + std::to_string(area.Width()) + "x" + std::to_string(area.Height()));
    }
    for (size_t i = 0; i < covers.size(); i++)
        for (size_t j = i + 1; j < covers.size(); j++) {
            const bool frames = t.controls[i].kind == plat::ControlKind::GroupBox ||
                                t.controls[j].kind == plat::ControlKind::GroupBox;
            // Two group boxes may nest; a title must not run into anything.
            if (frames && t.controls[i].kind == t.controls[j].kind) continue;
            if (Intersect(covers[i], covers[j]))
                faults.push_back(Describe(t, t.controls[i], l.controls[i]) + " overlaps " +
                                 Describe(t, t.controls[j], l.controls[j]));
        }
    return faults;
}

TEST(DialogLayout, EveryBuiltInTemplateFitsItsTextsWithoutOverlaps)
{
    ASSERT_TRUE(plat::FindTypeface(plat::kDialogTypeface, 0, nullptr)) << "no scalable font installed";
    std::string errors;
    ASSERT_TRUE(plat::LoadDialogTemplates(&errors)) << errors;
    const std::vector<std::string> names = plat::BuiltInDialogTemplateNames();
    ASSERT_FALSE(names.empty());
    std::vector<std::string> faults;
    for (const std::string& name : names) {
        const plat::DialogTemplate* t = plat::FindDialogTemplate(name.c_str());
        ASSERT_NE(t, nullptr) << name;
        for (std::string& f : LayoutFaults(*t)) faults.push_back(std::move(f));
    }
    std::string all;
    for (const std::string& f : faults) all += f + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << all;
}

TEST(DialogLayout, MeasuresTextsAsDrawnAndWrapsAtSpaces)
{
    const int line = plat::MeasureDialogText("x").lineHeight;
    ASSERT_GT(line, 0);
    // Mnemonic marks are not drawn; "&&" is one ampersand.
    EXPECT_EQ(plat::DrawnControlText("&Cancel"), "Cancel");
    EXPECT_EQ(plat::DrawnControlText("Fish && &Chips"), "Fish & Chips");
    EXPECT_EQ(plat::MeasureDialogText("Reset to Default").width, LineWidth("Reset to Default"));

    struct Case {
        const char* text;
        int wrapWidth;
        std::vector<const char*> lines; // the lines expected
    };
    const int two = LineWidth("Reset to");
    const std::vector<Case> cases = {
        {"Reset to Default", 0, {"Reset to Default"}},
        {"Reset to Default", two, {"Reset to", "Default"}},
        {"Reset to Default", two - 1, {"Reset", "to", "Default"}},
        {"Reset to Default", 1, {"Reset", "to", "Default"}}, // a word wider than the line stands alone
        {"one\ntwo words", 0, {"one", "two words"}},
        {"one\r\ntwo", 0, {"one", "two"}},
    };
    for (const Case& c : cases) {
        const plat::DialogTextSize s = plat::MeasureDialogText(c.text, c.wrapWidth);
        int widest = 0;
        for (const char* l : c.lines) widest = std::max(widest, LineWidth(l));
        EXPECT_EQ(s.lines, static_cast<int>(c.lines.size())) << c.text << " at " << c.wrapWidth;
        EXPECT_EQ(s.width, widest) << c.text << " at " << c.wrapWidth;
        EXPECT_EQ(s.height, s.lines * line) << c.text;
    }
}

TEST(DialogLayout, ColumnsAndRowsGrowOnlyWhereATextNeedsIt)
{
    const std::string longText = "A check box caption far wider than its narrow column";
    plat::DialogTemplate t;
    std::string error;
    ASSERT_TRUE(plat::ParseDialogTemplate("Grow",
                                          "dialog \"Grow\" columns=3 widths=60,70,80 height=10\n"
                                          "check-box id=1000 row=0 col=0 text=\"" + longText + "\"\n"
                                          "radio-button id=1001 row=0 col=1 group=1 text=\"&Go\"\n"
                                          "label row=1 col=0 cols=3 rows=3 text=\"" + longText + " " + longText + "\"\n"
                                          "default-button id=1 row=4 col=2 text=\"OK\"\n",
                                          "Grow.dlg", &t, &error))
        << error;
    const plat::DialogLayout l = plat::LayoutDialog(t);
    const int line = plat::MeasureDialogText("x").lineHeight;
    // The check box's column takes its whole text; the next column keeps its
    // width and moves right; the others are untouched.
    const plat::Rect check = plat::ControlTextArea(plat::ControlKind::CheckBox, l.controls[0]);
    EXPECT_GE(check.Width(), LineWidth(longText));
    EXPECT_LE(check.Width(), LineWidth(longText) + 1);
    EXPECT_EQ(l.controls[1].left, l.controls[0].right + 6);
    EXPECT_EQ(l.controls[1].Width(), 70);
    EXPECT_EQ(l.controls[3].Width(), 80);
    // Rows 10 pixels high grow to a line of text.
    EXPECT_GE(plat::ControlTextArea(plat::ControlKind::CheckBox, l.controls[0]).Height(), line);
    EXPECT_GE(plat::ControlTextArea(plat::ControlKind::DefaultButton, l.controls[3]).Height(), line);
    // The label spans the widened columns: it wraps in their width instead of
    // widening them further, and its three rows grow to hold its lines.
    const plat::Rect label = plat::ControlTextArea(plat::ControlKind::Label, l.controls[2]);
    const plat::DialogTextSize wrapped = plat::MeasureDialogText(plat::DrawnControlText(t.controls[2].text), label.Width());
    EXPECT_GT(wrapped.lines, 1);
    EXPECT_LE(wrapped.height, label.Height());
    EXPECT_EQ(l.controls[2].right, l.controls[3].right);
    EXPECT_EQ(l.width, l.controls[3].right + 10);
}

} // namespace
