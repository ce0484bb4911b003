// The lines of the list box lstmessage: a flat, append-only list model.
//
// A profile table can have millions of rows, so a table row is kept as its
// three numbers (depth, segment length, flow length: 16 bytes) and its line is
// formatted only when the view asks for it; the few text lines (the closing
// row, the stop message) are kept as text. Lines appended during a
// calculation are announced to the view in one batch by publish(), before
// anything can repaint (there is no event loop during Calculate).
#pragma once

#include <QAbstractListModel>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrune::profile {

class ProfileListModel final : public QAbstractListModel {
    Q_OBJECT
  public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Empties the list.
    void clear();
    // Adds a text line (UTF-8); it shows after the next publish().
    void append(std::string_view utf8);
    // Adds a table row, shown as listLine(depth, segment, length, 17). The
    // caller has checked that the line can be made.
    void appendRow(float depth, float segment, float length);
    // Tells the view about the lines appended since the last publish.
    void publish();

    // Every line, published or not (tests and the command line).
    std::size_t lineCount() const { return entries_.size(); }
    std::string line(std::size_t row) const;

    // Calls visit(depth, segment, length) for each table row, in order.
    template <typename Visit>
    void forEachRow(Visit visit) const {
        for (const Entry& entry : entries_) {
            if (entry.text == kRow) visit(entry.depth, entry.segment, entry.length);
        }
    }

  private:
    struct Entry {
        float depth = 0.0f;
        float segment = 0.0f;
        float length = 0.0f;
        std::int32_t text = kRow;  // kRow, or the index of the line in texts_
    };
    static constexpr std::int32_t kRow = -1;

    std::vector<Entry> entries_;
    std::vector<std::string> texts_;
    int published_ = 0;
};

}  // namespace tavrune::profile
