#include "profile/profile_list_model.h"

#include <limits>

namespace tavrune::profile {

int ProfileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : published_;
}

QVariant ProfileListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= published_) return {};
    const std::string_view text = line(static_cast<std::size_t>(index.row()));
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void ProfileListModel::clear() {
    beginResetModel();
    bytes_.clear();
    bytes_.shrink_to_fit();
    ends_.clear();
    ends_.shrink_to_fit();
    published_ = 0;
    endResetModel();
}

void ProfileListModel::append(std::string_view utf8) {
    bytes_ += utf8;
    ends_.push_back(bytes_.size());
}

void ProfileListModel::publish() {
    // A view counts rows in int: lines beyond that stay unshown.
    const std::size_t limit = static_cast<std::size_t>(std::numeric_limits<int>::max());
    const int total = static_cast<int>(ends_.size() < limit ? ends_.size() : limit);
    if (total == published_) return;
    beginInsertRows(QModelIndex(), published_, total - 1);
    published_ = total;
    endInsertRows();
}

std::string_view ProfileListModel::line(std::size_t row) const {
    const std::size_t begin = row == 0 ? 0 : ends_[row - 1];
    return std::string_view(bytes_).substr(begin, ends_[row] - begin);
}

}  // namespace tavrune::profile
