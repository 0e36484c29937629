#pragma once
// Painting a test tree: the records of one repaint of the viewport, or its pixels.

#include "OxTreeTestSupport.h"

#include <QImage>
#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

class TreePaintTest : public TreeTest
{
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Tree.get()));
    }

    // What one repaint of the whole viewport (or of Area) drew on it.
    std::vector<TDrawRecord> Paint(const TRect& Area = {})
    {
        TCanvasRecorder recorder;
        if (Area.IsEmpty())
            Tree->viewport()->repaint();
        else
            Tree->viewport()->repaint(ToQRect(Area));
        std::vector<TDrawRecord> out;
        for (const TDrawRecord& r : recorder.Records)
            if (r.Device == Tree->viewport())
                out.push_back(r);
        return out;
    }

    static std::vector<TDrawRecord> OfKind(const std::vector<TDrawRecord>& Records, TDrawKind Kind)
    {
        std::vector<TDrawRecord> out;
        for (const TDrawRecord& r : Records)
            if (r.Kind == Kind)
                out.push_back(r);
        return out;
    }

    static std::vector<std::string> Texts(const std::vector<TDrawRecord>& Records)
    {
        std::vector<std::string> out;
        for (const TDrawRecord& r : Records)
            if (r.Kind == TDrawKind::Text)
                out.push_back(r.Text);
        return out;
    }

    // The text record of Text; fails the test when there is not exactly one.
    static TDrawRecord TextRecord(const std::vector<TDrawRecord>& Records, const std::string& Text)
    {
        std::vector<TDrawRecord> found;
        for (const TDrawRecord& r : Records)
            if (r.Kind == TDrawKind::Text && r.Text == Text)
                found.push_back(r);
        EXPECT_EQ(1u, found.size()) << "text records of \"" << Text << "\"";
        return found.empty() ? TDrawRecord{} : found.front();
    }

    // Records of Kind lying in row k's band (by their rectangle's or line's top).
    std::vector<TDrawRecord> InRow(const std::vector<TDrawRecord>& Records, TDrawKind Kind,
                                   std::int32_t Row) const
    {
        const std::int32_t top = (Tree->ShowColumns() ? Tree->HeaderHeight() : 0) + Row * Tree->LineHeight();
        std::vector<TDrawRecord> out;
        for (const TDrawRecord& r : Records) {
            const std::int32_t y = r.Kind == TDrawKind::Line ? std::min(r.From.Y, r.To.Y) : r.R.Top;
            if (r.Kind == Kind && y >= top && y < top + Tree->LineHeight())
                out.push_back(r);
        }
        return out;
    }

    QImage Pixels() { return Tree->viewport()->grab().toImage(); }
    QRgb Rgb(TColor Color) const { return ColorToQColor(Color, Tree->viewport()->palette()).rgb(); }

    // Columns of the given widths, shown.
    void Columns(std::initializer_list<std::int32_t> Widths)
    {
        for (std::int32_t w : Widths)
            Tree->HeaderSections().AddSection()->SetWidth(w);
        Tree->SetShowColumns(true);
    }
};
