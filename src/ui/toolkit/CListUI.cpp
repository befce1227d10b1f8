/*
 * Arranges child controls in a scrolling area, as stacked rows or as a grid of equal cells. The
 * children are either added one by one or, with a tile source, made for just the entries near the
 * visible part and handed on to other entries as the user scrolls. LayoutChildren places the
 * items, sets the content's height and, with a source, calls UpdateTiles; scrolling calls
 * UpdateTiles directly. In source mode shown_ maps entry indexes to tiles and spare_ holds hidden
 * ones, while items_ lists both. laying_ keeps layout and scrolling from entering each other.
 */
#include "ui/toolkit/CListUI.h"

#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/control_widgets.h"
#include "ui/toolkit/keyboard_focus.h"
#include "ui/toolkit/window_host.h"

#include <QApplication>

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <memory>

namespace {

// Used for a row without a fixed height, and for a source's rows when no height is known.
constexpr int kDefaultRowHeight = 30;

// Turns mouse presses on the content into selection and clicks. A press selects at once and sends
// "itemselect" if the selection changes; "itemclick" waits for the release.
class ListContentWidget : public ControlWidget {
protected:
    // Draws nothing: ListScrollArea paints the list's background on the viewport beneath.
    void paintEvent(QPaintEvent*) override {}
    void mousePressEvent(QMouseEvent* event) override {
        auto* list = dynamic_cast<CListUI*>(ControlOfWidget(this));
        const int row = list != nullptr && event->button() == Qt::LeftButton ? RowAt(*list, event) : -1;
        // Noted before SelectItem, whose notification may run code that removes the row. The
        // widget is kept instead of the index, because after a rebuild the same index can mean
        // another row.
        pressedRow_ = row >= 0 ? list->GetItemAt(row)->GetWidget() : nullptr;
        if (row < 0) {
            event->ignore();
            return;
        }
        list->SelectItem(row);
        event->accept();
    }
    // A press and a release on the same row click it.
    void mouseReleaseEvent(QMouseEvent* event) override {
        auto* list = dynamic_cast<CListUI*>(ControlOfWidget(this));
        // Taken and cleared before the checks, so one press gives one click at most, also when the
        // release is turned down.
        const QPointer<QWidget> pressed = pressedRow_;
        pressedRow_ = nullptr;
        if (list == nullptr || pressed == nullptr || event->button() != Qt::LeftButton ||
            list->GetManager() == nullptr) {
            return;
        }
        const int row = RowAt(*list, event);
        if (row >= 0 && list->GetItemAt(row)->GetWidget() == pressed) {
            list->GetManager()->SendNotify(list, "itemclick", static_cast<WPARAM>(row));
        }
    }

private:
    // The rows' geometry and the event's position are both in the content's coordinates, so the
    // scroll offset needs no correction. Hidden rows are skipped, as their old geometry could
    // still cover the point. Gives -1 between the rows and below the last.
    static int RowAt(CListUI& list, const QMouseEvent* event) {
        for (int i = 0; i < list.GetCount(); ++i) {
            CControlUI* row = list.GetItemAt(i);
            if (row->IsVisible() && row->HasWidget() &&
                row->GetWidget()->geometry().contains(event->position().toPoint())) {
                return i;
            }
        }
        return -1;
    }

    // A row that goes before the release (the press may rebuild the list) leaves nothing to click.
    QPointer<QWidget> pressedRow_;
};

class ListScrollArea : public QScrollArea {
public:
    ListScrollArea() {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // LayoutChildren sets the content's size itself, from the height of the rows.
        setWidgetResizable(false);
        setAttribute(Qt::WA_NoSystemBackground);
        // The rows and tiles take the focus, not the list around them.
        setFocusPolicy(Qt::NoFocus);
        viewport()->setAutoFillBackground(false);
        // On the scroll bar alone: a style sheet on the area would restyle every row's widget, which
        // makes each row added to a long list cost many times what it otherwise does.
        verticalScrollBar()->setStyleSheet(
            "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }"
            "QScrollBar::handle:vertical { background: #44464E; border-radius: 2px; min-height: 32px; }"
            "QScrollBar::handle:vertical:hover { background: #5C5E66; }"
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }");
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (CControlUI* control = ControlOfWidget(this)) {
            // A scroll area's paint event is for its viewport, so the painter has to be opened
            // there and not on the area itself.
            QPainter painter(viewport());
            painter.setRenderHint(QPainter::Antialiasing);
            control->DoPaint(painter, viewport()->rect());
        }
        QScrollArea::paintEvent(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        // Row widths and column counts follow the viewport's width, which also changes when the
        // scroll bar comes or goes.
        if (auto* list = dynamic_cast<CListUI*>(ControlOfWidget(this))) {
            list->NeedUpdate();
        }
    }
};

}  // namespace

QWidget* CListUI::CreateWidget() {
    auto* area = new ListScrollArea();
    area->setVerticalScrollBarPolicy(scrollBar_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    auto* content = new ListContentWidget();
    // The content answers to the same control as the area, which is how its mouse handlers find
    // the list.
    BindWidgetToControl(content, this);
    area->setWidget(content);
    // With a tile source, scrolling brings other tiles in reach. Whatever the list holds, what is under
    // the pointer now is hot, not what was there before the wheel turned.
    QObject::connect(area->verticalScrollBar(), &QScrollBar::valueChanged, content, [this, area] {
        // During a layout, resizing the content can move the scroll bar and bring us here.
        // LayoutChildren then calls UpdateTiles itself, so this call is left out.
        if (hasSource_ && !laying_) {
            laying_ = true;
            UpdateTiles(InnerRect());
            laying_ = false;
        }
        if (auto* host = dynamic_cast<WindowHost*>(area->window())) {
            host->FollowPointer();
        }
    });
    // The list paints its own background; the scroll area would fill the content with the palette.
    content->setAutoFillBackground(false);
    content_ = content;
    return area;
}

CListUI::~CListUI() {
    // The content can outlive the control for a moment. Once unbound, its handlers get no list and
    // do nothing.
    if (content_) {
        BindWidgetToControl(content_.data(), nullptr);
    }
}

QWidget* CListUI::GetChildHost() {
    // Called for its effect: content_ is set when CreateWidget runs.
    GetWidget();
    return content_.data();
}

// Where the rows begin and how wide they may be, in content coordinates. With a viewport 300 wide
// and insets of 10 left, 8 top and 10 right, it starts at (10, 8) and is 280 wide. The height
// carries no meaning; the bottom inset is added in LayoutChildren.
QRect CListUI::InnerRect() {
    auto* area = static_cast<QScrollArea*>(GetWidget());
    return QRect(QPoint(0, 0), QSize(area->viewport()->width(), 0))
        .marginsRemoved(QMargins(inset_.left(), inset_.top(), inset_.right(), 0));
}

// Places the visible items in one of three forms: tiles of a source, a grid when "itemsize" is
// set, or rows one below the other. y ends at the lower edge of the last row and gives the
// content's height.
void CListUI::LayoutChildren(const QRect& inner) {
    if (laying_ || !content_) {
        return;
    }
    laying_ = true;
    int y = inner.top();
    if (hasSource_) {
        const int columns = TileColumns(inner);
        // Rounded up, so a last row that is not full counts: 10 tiles in 4 columns give (10 + 3) /
        // 4 = 3 rows.
        const int rows = (tileCount_ + columns - 1) / columns;
        y += rows * TileSize(inner).height() + std::max(0, rows - 1) * childPadding_;
    } else if (itemSize_.isValid() && !itemSize_.isEmpty()) {
        const int step = itemSize_.width() + childPadding_;
        // The last column needs no gap after it, so one gap is added to the width first. Cells of
        // 100 with gaps of 10 in a width of 320 give 330 / 110 = 3 columns; 320 / 110 would give
        // 2.
        const int columns = std::max(1, (inner.width() + childPadding_) / std::max(1, step));
        int column = 0;
        int rowsUsed = 0;
        for (CControlUI* item : items_) {
            if (!item->IsVisible()) {
                continue;
            }
            const int row = rowsUsed;
            item->SetPos(QRect(inner.left() + column * step, y + row * (itemSize_.height() + childPadding_),
                               itemSize_.width(), itemSize_.height()));
            if (++column == columns) {
                column = 0;
                ++rowsUsed;
            }
        }
        // rowsUsed counts full rows; a started one is added. 7 items in 3 columns leave rowsUsed
        // at 2 and column at 1, so 3 rows.
        const int rows = rowsUsed + (column > 0 ? 1 : 0);
        y += rows * itemSize_.height() + std::max(0, rows - 1) * childPadding_;
    } else {
        bool first = true;
        for (CControlUI* item : items_) {
            if (!item->IsVisible()) {
                continue;
            }
            if (!first) {
                y += childPadding_;
            }
            first = false;
            // An item's padding lies outside it and adds to the gap between rows. With a gap of 4
            // and two items of default height padded by 2 above and below, starting at y = 0, the
            // first sits at 2 and the second at 2 + 30 + 2 + 4 + 2 = 40.
            const QMargins pad = item->GetPadding();
            const int height = item->GetFixedHeight() > 0 ? item->GetFixedHeight() : kDefaultRowHeight;
            const int width = inner.width() - pad.left() - pad.right();
            y += pad.top();
            item->SetPos(QRect(inner.left() + pad.left(), y,
                               item->GetFixedWidth() > 0 ? std::min(item->GetFixedWidth(), width) : width,
                               height));
            y += height + pad.bottom();
        }
    }
    contentHeight_ = y + inset_.bottom();
    auto* area = static_cast<QScrollArea*>(GetWidget());
    // At least as high as the viewport, so the empty part below a short list belongs to the
    // content too. This comes before UpdateTiles, because the new size can change the scroll
    // position read there.
    content_->resize(area->viewport()->width(), std::max(contentHeight_, area->viewport()->height()));
    if (hasSource_) {
        UpdateTiles(inner);
    }
    laying_ = false;
}

// In the rows form a tile is as wide as the list, which makes TileColumns come out at 1.
QSize CListUI::TileSize(const QRect& inner) const {
    if (itemSize_.isValid() && !itemSize_.isEmpty()) {
        return itemSize_;
    }
    return QSize(inner.width(), source_.rowHeight > 0 ? source_.rowHeight : kDefaultRowHeight);
}

int CListUI::TileColumns(const QRect& inner) const {
    const int step = std::max(1, TileSize(inner).width() + childPadding_);
    return std::max(1, (inner.width() + childPadding_) / step);
}

// Computed from the index alone, so it also holds for an entry without a tile. Index 7 in 3
// columns is row 2, column 1; with tiles of 100 by 50 and gaps of 10, that is 110 right of and 120
// below the inner corner.
QRect CListUI::TileRect(const QRect& inner, int index) const {
    const QSize size = TileSize(inner);
    const int columns = TileColumns(inner);
    const int row = index / columns;
    const int column = index % columns;
    return QRect(inner.left() + column * (size.width() + childPadding_),
                 inner.top() + row * (size.height() + childPadding_), size.width(), size.height());
}

// Gives the entries in reach a tile and takes tiles from those out of reach. Returns early,
// leaving the tiles as they are, while there is no size to work with or the source lacks make or
// show.
void CListUI::UpdateTiles(const QRect& inner) {
    auto* area = static_cast<QScrollArea*>(GetWidget());
    // Before the list is first shown its viewport has no size yet; its own size is known.
    const int viewHeight = std::max(area->viewport()->height(), area->height());
    if (viewHeight <= 0 || inner.width() <= 0 || !source_.make || !source_.show) {
        return;
    }
    const int columns = TileColumns(inner);
    const int rowStep = TileSize(inner).height() + childPadding_;
    // Reach is the view plus half a view above and below. With a view of 400 scrolled to 1000, a
    // row step of 100 and no top inset, it runs from 800 to 1600, rows 8 to 16; in 3 columns those
    // are entries 24 to 50, and end is 51.
    const int top = area->verticalScrollBar()->value() - viewHeight / 2 - inner.top();
    const int bottom = area->verticalScrollBar()->value() + viewHeight + viewHeight / 2 - inner.top();
    const int firstRow = std::max(0, top / std::max(1, rowStep));
    const int lastRow = std::max(0, bottom / std::max(1, rowStep));
    const int first = std::min(tileCount_, firstRow * columns);
    const int end = std::min(tileCount_, (lastRow + 1) * columns);

    // Tiles out of reach are free for the entries coming into reach.
    std::vector<CControlUI*> free;
    for (auto it = shown_.begin(); it != shown_.end();) {
        // Since end is capped by tileCount_, tiles past a lowered count are also taken back here.
        if (it->first < first || it->first >= end) {
            // A tile is handed to another entry as it leaves: the focus it held must not go along to a
            // game the user did not choose. The window keeps it, and Tab finds the entry again.
            const QWidget* focus = QApplication::focusWidget();
            if (focus != nullptr && it->second->HasWidget() &&
                (it->second->GetWidget() == focus || it->second->GetWidget()->isAncestorOf(focus))) {
                focusEntry_ = it->first;
                GetWidget()->window()->setFocus(Qt::OtherFocusReason);
            }
            // Told while the tile still shows its old entry, before show gives it another.
            if (source_.hide) {
                source_.hide(*it->second, it->first);
            }
            free.push_back(it->second);
            it = shown_.erase(it);
        } else {
            ++it;
        }
    }
    for (int index = first; index < end; ++index) {
        if (shown_.count(index) != 0) {
            continue;
        }
        CControlUI* tile = nullptr;
        // A tile just freed is taken first, then a hidden spare, and a new one is made when
        // neither is at hand. spare_ is filled with reuse on, so without it a new tile is made for
        // each entry.
        if (source_.reuse && !free.empty()) {
            tile = free.back();
            free.pop_back();
        } else if (!spare_.empty()) {
            tile = spare_.back();
            spare_.pop_back();
        } else {
            tile = source_.make();
            // A tile that Add refuses is deleted here. The entry stays out of shown_ and is tried
            // again at the next update.
            if (tile == nullptr || !Add(tile)) {
                delete tile;
                continue;
            }
        }
        // Filled before it is made visible, since a reused tile still carries the entry it had
        // before.
        source_.show(*tile, index);
        tile->SetVisible(true);
        shown_.emplace(index, tile);
    }
    for (CControlUI* tile : free) {
        if (source_.reuse) {
            tile->SetVisible(false);
            spare_.push_back(tile);
        } else {
            // Taken out of items_ by hand, because Remove refuses while there is a source; the
            // list would otherwise keep a pointer to a deleted tile.
            std::erase(items_, tile);
            delete tile;
        }
    }
    // The kept tiles are placed again as well: a new width can change the column count and so move
    // an entry to another cell.
    for (const auto& [index, tile] : shown_) {
        tile->SetPos(TileRect(inner, index));
    }
    // The items in the order of what they show, the spare ones after them.
    items_.clear();
    items_.reserve(shown_.size() + spare_.size());
    for (int index = first; index < end; ++index) {
        if (const auto found = shown_.find(index); found != shown_.end()) {
            items_.push_back(found->second);
        }
    }
    // By now a tile is either in shown_ or in spare_, so rebuilding the list loses none. A
    // position in items_ is not an entry's index: the first item shows the first entry in reach.
    items_.insert(items_.end(), spare_.begin(), spare_.end());
}

void CListUI::SetTileSource(int count, TileSource source) {
    // Has to come first: RemoveAll also clears the source and the count, which are set below.
    RemoveAll();
    source_ = std::move(source);
    tileCount_ = std::max(0, count);
    hasSource_ = true;
    MeasureRows();
    NeedUpdate();
}

// Finds the row height when neither the source nor "itemsize" gives one, by making a tile, reading
// its height and discarding it. With no entries yet, this waits for SetTileCount. Once a height
// above 0 is found, it is not measured again.
void CListUI::MeasureRows() {
    const bool rowsForm = !itemSize_.isValid() || itemSize_.isEmpty();
    if (rowsForm && source_.rowHeight <= 0 && tileCount_ > 0 && source_.make) {
        // Rows as their layout makes them: the first one made tells their height.
        const std::unique_ptr<CControlUI> first(source_.make());
        source_.rowHeight = first != nullptr ? first->GetFixedHeight() : 0;
    }
}

// Also the way to refresh entries whose content changed while their number stayed: the tiles in
// reach are shown again. Those past the new count are left to UpdateTiles. Without a source it
// does nothing.
void CListUI::SetTileCount(int count) {
    if (!hasSource_) {
        return;
    }
    tileCount_ = std::max(0, count);
    focusEntry_ = -1;
    MeasureRows();
    for (const auto& [index, tile] : shown_) {
        if (index < tileCount_) {
            source_.show(*tile, index);
        }
    }
    NeedUpdate();
}

// Forgets the tiles without deleting them; they are still in items_, where RemoveAll leaves them
// to the container.
void CListUI::DropTiles() {
    focusEntry_ = -1;
    shown_.clear();
    spare_.clear();
    source_ = {};
    tileCount_ = 0;
    hasSource_ = false;
}

CControlUI* CListUI::GetTile(int index) const {
    const auto found = shown_.find(index);
    return found != shown_.end() ? found->second : nullptr;
}

bool CListUI::IsTileGrid() const {
    return hasSource_ && itemSize_.isValid() && !itemSize_.isEmpty();
}

// Climbs from a control inside a tile to the list's direct child and looks that up. A control
// outside the list ends at null and a spare tile is not in shown_, so both give -1.
int CListUI::TileIndexOf(const CControlUI& control) const {
    const CControlUI* tile = &control;
    while (tile != nullptr && tile->GetParent() != this) {
        tile = tile->GetParent();
    }
    for (const auto& [index, shown] : shown_) {
        if (shown == tile) {
            return index;
        }
    }
    return -1;
}

// Chooses the tile Tab should enter: the one holding the focus, else the remembered entry if it is
// fully in view, else the first fully in view, else the first that reaches below the top edge.
// nullptr when there is none.
CControlUI* CListUI::TabStopTile() {
    if (const CControlUI* focus = ControlOfWidget(QApplication::focusWidget())) {
        if (const int index = TileIndexOf(*focus); index >= 0) {
            focusEntry_ = index;
            return GetTile(index);
        }
    }
    const int top = GetScrollPos();
    const int bottom = top + static_cast<QScrollArea*>(GetWidget())->viewport()->height();
    const auto inView = [&](CControlUI* tile) {
        // bottom() is the last pixel inside the tile, hence the strict comparison: in a view from
        // 100 to 500, a tile at 400 with height 100 ends at 499 and counts as in view.
        return tile != nullptr && tile->HasWidget() && tile->GetWidget()->geometry().top() >= top &&
               tile->GetWidget()->geometry().bottom() < bottom;
    };
    if (inView(GetTile(focusEntry_))) {
        return GetTile(focusEntry_);
    }
    // The first in view; in a view shorter than a tile, the one at its top.
    int first = -1;
    int atTop = -1;
    for (const auto& [index, tile] : shown_) {
        if (inView(tile) && (first < 0 || index < first)) {
            first = index;
        }
        if (tile->HasWidget() && tile->GetWidget()->geometry().bottom() >= top &&
            (atTop < 0 || index < atTop)) {
            atTop = index;
        }
    }
    return GetTile(first >= 0 ? first : atTop);
}

// Moves the focus through a grid by arrow key. Left and Right run on across row ends. True means
// the key was used, also at an edge where the focus stays; the rows form and other keys give
// false.
bool CListUI::MoveTileFocus(const CControlUI& from, int qtKey) {
    const int index = TileIndexOf(from);
    if (!IsTileGrid() || index < 0) {
        return false;
    }
    const int columns = TileColumns(InnerRect());
    const int last = tileCount_ - 1;
    int target = index;
    switch (qtKey) {
        case Qt::Key_Left:
            target = std::max(0, index - 1);
            break;
        case Qt::Key_Right:
            target = std::min(last, index + 1);
            break;
        case Qt::Key_Up:
            target = index >= columns ? index - columns : index;
            break;
        case Qt::Key_Down:
            // From the row above a shorter last row, down reaches that row's last tile.
            if (index + columns <= last) {
                target = index + columns;
            } else if (index / columns < last / columns) {
                // With 10 tiles in 4 columns, Down from 6 would be 10, past the last index 9, so
                // it goes to 9. From 8, already in the last row, it stays.
                target = last;
            }
            break;
        default:
            return false;
    }
    if (target == index) {
        return true;
    }
    focusEntry_ = target;
    // Before GetTile, because scrolling runs UpdateTiles, which gives the target a tile if it had
    // none.
    EnsureVisible(target);
    const std::vector<QWidget*> stops = TabStops(GetTile(target));
    if (!stops.empty()) {
        FocusFromKeyboard(stops.front());
    }
    return true;
}

// How many grid cells the list's size can show, whether or not there are entries for them. A row
// cut off at the bottom counts: a height of 400 with a row step of 160 gives 559 / 160 = 3 rows.
int CListUI::GetShownTileCount() {
    if (!itemSize_.isValid() || itemSize_.isEmpty()) {
        return 0;
    }
    // The list's own size is known before it is first shown; its viewport's is not.
    const QSize size = GetWidget()->size();
    const int width = size.width() - inset_.left() - inset_.right();
    const int height = size.height() - inset_.top();
    if (width <= 0 || height <= 0) {
        return 0;
    }
    const int columns = std::max(1, (width + childPadding_) / (itemSize_.width() + childPadding_));
    const int rowStep = itemSize_.height() + childPadding_;
    return columns * ((height + rowStep - 1) / rowStep);
}

bool CListUI::Remove(CControlUI* control) {
    if (hasSource_) {
        // The tiles belong to the source.
        return false;
    }
    // Looked up before the removal, after which the control has no index. With row 5 selected,
    // removing row 2 makes it 4, and removing row 5 itself leaves no selection.
    const int index = GetItemIndex(control);
    if (!CContainerUI::Remove(control)) {
        return false;
    }
    if (index == current_) {
        current_ = -1;
    } else if (index < current_) {
        --current_;
    }
    return true;
}

void CListUI::RemoveAll() {
    DropTiles();
    CContainerUI::RemoveAll();
    current_ = -1;
}

bool CListUI::SelectItem(int index, bool notify) {
    if (index < 0 || index >= GetCount()) {
        return false;
    }
    // Selecting the current row again succeeds without a notification.
    if (index == current_) {
        return true;
    }
    const int previous = current_;
    // Set before the notification, so its receiver already reads the new selection. The message
    // carries the new index and the previous one, -1 if there was none.
    current_ = index;
    if (notify && GetManager() != nullptr) {
        GetManager()->SendNotify(this, "itemselect", static_cast<WPARAM>(index), previous);
    }
    return true;
}

void CListUI::EnsureVisible(int index) {
    if (hasSource_) {
        if (index >= 0 && index < tileCount_) {
            // Exactly: the scroll area's own way, around the centre, may leave the last line cut off.
            const QRect tile = TileRect(InnerRect(), index);
            auto* area = static_cast<QScrollArea*>(GetWidget());
            const int top = area->verticalScrollBar()->value();
            const int height = area->viewport()->height();
            if (tile.top() < top) {
                area->verticalScrollBar()->setValue(tile.top());
            } else if (tile.bottom() >= top + height) {
                // Scrolls just far enough: in a view of 400 at position 0, a tile from 350 to 449
                // moves the position to 450 - 400 = 50.
                area->verticalScrollBar()->setValue(tile.bottom() + 1 - height);
            }
        }
        return;
    }
    if (CControlUI* item = GetItemAt(index)) {
        static_cast<QScrollArea*>(GetWidget())->ensureWidgetVisible(item->GetWidget(), 0, 0);
    }
}

int CListUI::GetScrollPos() {
    return static_cast<QScrollArea*>(GetWidget())->verticalScrollBar()->value();
}

void CListUI::SetScrollPos(int top) {
    static_cast<QScrollArea*>(GetWidget())->verticalScrollBar()->setValue(top);
}

void CListUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "itemsize") {
        itemSize_ = ui_attr::ParseSize(value);
        NeedUpdate();
    } else if (name == "vscrollbar") {
        scrollBar_ = ui_attr::ParseBool(value);
        // Before the widget exists the stored flag is enough, as CreateWidget reads it.
        if (auto* area = static_cast<QScrollArea*>(widget_.data())) {
            area->setVerticalScrollBarPolicy(scrollBar_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        }
    } else {
        CContainerUI::SetAttribute(name, value);
    }
}
