// SPDX-License-Identifier: GPL-3.0-or-later
// The walk paints nothing: it reads each item's scene rectangle, its clip and its text's layout.
// A text counts as hidden when an opaque rectangle painted after it covers it (a sheet over a
// screen) or a clipping ancestor leaves none of it; hidden texts are not judged. Each text's lines
// are laid out again with QTextLayout in its own font and width, the way Text wraps, and only
// judged when that gives the item's own line count.
#include "layout_check.h"

#include <QColor>
#include <QFont>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace paceloom::layout {
namespace {

// Half a pixel of antialiasing either way is nobody's fault.
constexpr double slack = 1.0;
const QStringList elidedByDesign{u"fileName"_s, u"routeName"_s};

struct Walked {
    QQuickItem *item;
    QRectF rect;  // in the scene
    QRectF clip;  // what the window and the clipping ancestors leave visible
};

QString typeName(const QObject *object)
{
    QString name = QString::fromLatin1(object->metaObject()->className());
    static const QRegularExpression qmlType(u"_QMLTYPE_\\d+$|_QML_\\d+$"_s);
    name.remove(qmlType);
    if (name.startsWith(u"QQuick"_s))
        name = name.mid(6);
    return name;
}

// The named ancestors and the item itself: "SettingsView/limitCard/limitUsed/key".
QString pathOf(QQuickItem *item, QQuickItem *root)
{
    QStringList parts{item->objectName().isEmpty() ? typeName(item) : item->objectName()};
    for (QQuickItem *p = item->parentItem(); p && p != root; p = p->parentItem()) {
        if (!p->objectName().isEmpty())
            parts.prepend(p->objectName());
    }
    return parts.join(u'/');
}

bool isA(const QObject *object, const char *qmlTypePrefix)
{
    for (const QMetaObject *m = object->metaObject(); m; m = m->superClass()) {
        if (qstrncmp(m->className(), qmlTypePrefix, qstrlen(qmlTypePrefix)) == 0)
            return true;
    }
    return false;
}

bool isText(const QQuickItem *item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

bool isCard(const QQuickItem *item) { return isA(item, "Card_QMLTYPE_"); }
bool isControl(const QQuickItem *item) { return item->inherits("QQuickControl"); }

double opacityOf(const QQuickItem *item)
{
    double o = 1;
    for (; item; item = item->parentItem())
        o *= item->opacity();
    return o;
}

// Items in the order they are painted: children below zero before their parent, then the parent,
// then the other children, each group by z and then in order.
void walk(QQuickItem *item, QRectF clip, QList<Walked> &out)
{
    if (!item->isVisible() || item->opacity() <= 0.01)
        return;
    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    QRectF childClip = clip;
    if (item->clip())
        childClip = clip.intersected(rect);
    QList<QQuickItem *> children = item->childItems();
    std::stable_sort(children.begin(), children.end(), [](QQuickItem *a, QQuickItem *b) { return a->z() < b->z(); });
    auto child = children.cbegin();
    for (; child != children.cend() && (*child)->z() < 0; ++child)
        walk(*child, childClip, out);
    out.append({item, rect, item->clip() ? childClip : clip});
    for (; child != children.cend(); ++child)
        walk(*child, childClip, out);
}

// Where the glyphs of a text item are, in the scene.
QRectF textRect(QQuickItem *item)
{
    const double cw = item->property("contentWidth").toDouble();
    const double ch = item->property("contentHeight").toDouble();
    const double left = item->property("leftPadding").toDouble(), right = item->property("rightPadding").toDouble();
    const double top = item->property("topPadding").toDouble(), bottom = item->property("bottomPadding").toDouble();
    const double w = item->width() - left - right, h = item->height() - top - bottom;
    const int ha = item->property("effectiveHorizontalAlignment").toInt();
    const int va = item->property("verticalAlignment").toInt();
    double x = left, y = top;
    if (ha & Qt::AlignRight)
        x += w - cw;
    else if (ha & Qt::AlignHCenter)
        x += (w - cw) / 2;
    if (va & Qt::AlignBottom)
        y += h - ch;
    else if (va & Qt::AlignVCenter)
        y += (h - ch) / 2;
    return item->mapRectToScene(QRectF(x, y, cw, ch));
}

bool isLatinWordChar(QChar c) { return c.unicode() < 0x2E80 && c.isLetterOrNumber(); }

// The lines a wrapped Text shows, laid out as Text does.
QStringList wrappedLines(QQuickItem *item, const QString &text)
{
    const int mode = item->property("wrapMode").toInt();
    const double width = item->width() - item->property("leftPadding").toDouble() - item->property("rightPadding").toDouble();
    if (mode == 0 || width <= 0 || text.contains(u'<') || text.contains(u'\n'))
        return {};
    QTextLayout layout(text, item->property("font").value<QFont>());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapMode(mode));
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.append(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return lines;
}

int countedChars(const QString &line)
{
    int n = 0;
    for (QChar c : line)
        n += !c.isSpace() && !c.isPunct() && !c.isSymbol();
    return n;
}

// What is wrong with the way a text's lines break, or nothing.
QString lineFault(QQuickItem *item, const QString &text)
{
    if (!item->inherits("QQuickText"))
        return {};
    const int count = item->property("lineCount").toInt();
    if (count < 2)
        return {};
    const QStringList lines = wrappedLines(item, text);
    if (lines.size() != count)
        return {};
    if (std::all_of(lines.cbegin(), lines.cend(), [](const QString &l) { return l.trimmed().size() <= 1; }))
        return u"is wrapped one character a line (%1 lines)"_s.arg(count);
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QString &a = lines[i], &b = lines[i + 1];
        if (!a.isEmpty() && !b.isEmpty() && isLatinWordChar(a.back()) && isLatinWordChar(b.front()))
            return u"splits a word across lines (\"%1\" / \"%2\")"_s.arg(a.trimmed(), b.trimmed());
    }
    return {};
}

// A lone character on a wrapped text's last line: untidy, not broken; reported, not failed.
QString lineNote(QQuickItem *item, const QString &text)
{
    if (!item->inherits("QQuickText") || item->property("lineCount").toInt() < 2)
        return {};
    const QStringList lines = wrappedLines(item, text);
    if (lines.size() == item->property("lineCount").toInt() && countedChars(lines.back()) <= 1 && countedChars(text) > 3)
        return u"leaves \"%1\" alone on its last line"_s.arg(lines.back().trimmed());
    return {};
}

bool covers(const QRectF &outer, const QRectF &inner)
{
    return inner.left() >= outer.left() - slack && inner.right() <= outer.right() + slack && inner.top() >= outer.top() - slack
        && inner.bottom() <= outer.bottom() + slack;
}

bool isAncestor(const QQuickItem *ancestor, const QQuickItem *item)
{
    for (const QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (p == ancestor)
            return true;
    }
    return false;
}

template<typename Pred>
QQuickItem *nearestAncestor(QQuickItem *item, Pred pred)
{
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (pred(p))
            return p;
    }
    return nullptr;
}

QString quoted(const QString &text)
{
    QString t = text.simplified();
    if (t.size() > 60)
        t = t.left(57) + u"…"_s;
    return u"\""_s + t + u"\""_s;
}

}  // namespace

QStringList check(QQuickWindow &window, QStringList *notes)
{
    QQuickItem *root = window.contentItem();
    const QRectF windowRect(0, 0, window.width(), window.height());
    QList<Walked> items;
    walk(root, windowRect, items);

    // Opaque rectangles, by paint position, that may hide what was painted before them.
    QList<std::pair<qsizetype, QRectF>> covers_;
    for (qsizetype i = 0; i < items.size(); ++i) {
        QQuickItem *item = items[i].item;
        if (item->inherits("QQuickRectangle") && item->property("color").value<QColor>().alpha() == 255 && opacityOf(item) > 0.99) {
            // A rounded corner leaves uncovered what lies within 0.3 of its radius of the edge.
            const double inset = 0.3 * item->property("radius").toDouble();
            covers_.append({i, items[i].rect.adjusted(inset, inset, -inset, -inset).intersected(items[i].clip)});
        }
    }
    // What of `visible` shows past the opaque rectangles painted after it: nothing when one covers
    // it, less when one covers a whole side of it (a dialog over a row's start).
    const auto unhidden = [&](qsizetype index, QRectF visible) {
        for (const auto &[c, area] : covers_) {
            if (c <= index || isAncestor(items[c].item, items[index].item) || !area.intersects(visible))
                continue;
            if (covers(area, visible))
                return QRectF();
            if (area.top() <= visible.top() + slack && area.bottom() >= visible.bottom() - slack) {
                if (area.left() <= visible.left() + slack)
                    visible.setLeft(area.right());
                else if (area.right() >= visible.right() - slack)
                    visible.setRight(area.left());
            } else if (area.left() <= visible.left() + slack && area.right() >= visible.right() - slack) {
                if (area.top() <= visible.top() + slack)
                    visible.setTop(area.bottom());
                else if (area.bottom() >= visible.bottom() - slack)
                    visible.setBottom(area.top());
            }
        }
        return visible;
    };

    QStringList faults;
    const auto fault = [&](QQuickItem *item, const QString &text, const QString &what) {
        faults.append(pathOf(item, root) + (text.isEmpty() ? QString() : u" "_s + quoted(text)) + u" "_s + what);
    };
    struct Shown {
        QQuickItem *item;
        QString text;
        QRectF rect;
    };
    QList<Shown> texts;

    for (qsizetype i = 0; i < items.size(); ++i) {
        QQuickItem *item = items[i].item;
        const QRectF &clip = items[i].clip;
        const bool text = isText(item);
        QString shownText;
        QRectF rect = items[i].rect;
        if (text) {
            shownText = item->property("text").toString();
            if (item->inherits("QQuickTextInput") && item->property("echoMode").toInt() != 0)
                continue;
            if (shownText.trimmed().isEmpty() || item->property("color").value<QColor>().alpha() == 0 || opacityOf(item) < 0.05)
                continue;
            rect = textRect(item);
        } else if (!isControl(item) && !isCard(item)) {
            continue;
        }
        if (rect.width() <= 0 || rect.height() <= 0)
            continue;
        const QRectF visible = unhidden(i, rect.intersected(clip));
        if (visible.width() < slack || visible.height() < slack)
            continue;

        // Cut off at the side: by the window, or by a clipping ancestor such as a scrolled view.
        if (rect.left() < clip.left() - slack || rect.right() > clip.right() + slack) {
            fault(item, shownText,
                  u"reaches past the %1 (%2…%3 of %4…%5)"_s.arg(clip == windowRect ? u"window"_s : u"view that clips it"_s)
                      .arg(std::round(rect.left())).arg(std::round(rect.right())).arg(std::round(clip.left())).arg(std::round(clip.right())));
            continue;
        }
        if (QQuickItem *card = nearestAncestor(item, isCard)) {
            const QRectF cardRect = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
            if (!covers(cardRect, visible)) {
                fault(item, shownText, u"sticks out of its card %1"_s.arg(pathOf(card, root)));
                continue;
            }
        }
        if (!text)
            continue;
        // A button's label stays inside its capsule.
        if (QQuickItem *control = nearestAncestor(item, [](QQuickItem *p) { return p->inherits("QQuickAbstractButton"); })) {
            const QRectF controlRect = control->mapRectToScene(QRectF(0, 0, control->width(), control->height()));
            if (!covers(controlRect, rect)) {
                fault(item, shownText, u"overflows its control %1"_s.arg(pathOf(control, root)));
                continue;
            }
        }
        // File and route names are elided by design: they can be any length.
        if (item->property("truncated").toBool() && !elidedByDesign.contains(item->objectName()))
            fault(item, shownText, u"is elided"_s);
        if (const QString lines = lineFault(item, shownText); !lines.isEmpty())
            fault(item, shownText, lines);
        if (const QString note = lineNote(item, shownText); notes && !note.isEmpty())
            notes->append(pathOf(item, root) + u" "_s + quoted(shownText) + u" "_s + note);
        texts.append({item, shownText, visible});
    }

    for (qsizetype a = 0; a < texts.size(); ++a) {
        for (qsizetype b = a + 1; b < texts.size(); ++b) {
            const QRectF both = texts[a].rect.intersected(texts[b].rect);
            if (both.width() > 2 * slack && both.height() > 2 * slack && !isAncestor(texts[a].item, texts[b].item)
                && !isAncestor(texts[b].item, texts[a].item))
                fault(texts[a].item, texts[a].text, u"overlaps %1 %2"_s.arg(pathOf(texts[b].item, root), quoted(texts[b].text)));
        }
    }
    return faults;
}

}  // namespace paceloom::layout
