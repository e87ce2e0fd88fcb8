// Selection, launch, progress and completion (being written).
#include "app/Reelwick.h"

void Reelwick::showContextMenu(const QPoint &) {}
void Reelwick::showContextMenu_batch_dy(const QPoint &) {}
void Reelwick::selectAllRows() {}
void Reelwick::selectAllRows_3_batch() {}
// Returns an engaged optional holding an empty list, not std::nullopt.
std::optional<SelectionList> Reelwick::check_selected_checkboxes(QTableWidget *) { return SelectionList(); }
void Reelwick::start_download() {}
void Reelwick::start_download_dy_batch() {}
void Reelwick::check_downloaders() {}
void Reelwick::check_downloaders_batch() {}
void Reelwick::update_progress(int) {}
void Reelwick::update_progress_batch(int) {}
void Reelwick::download_finished(int) {}
void Reelwick::download_finished_batch(int) {}
void Reelwick::down_error_b_dy_batch(int) {}
void Reelwick::down_error_b_dy_singe(int) {}
