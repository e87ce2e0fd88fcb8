// Single-parse page: the parse button and the single result table.
#include "app/window/PageQueue.h"
#include "app/window/Reelwick.h"
#include "base/diag.h"
#include "parsing/Worker_dy_single.h"

#include <QProgressBar>
#include <exception>

void Reelwick::dy_single()
{
    // The page says at once that it works, before any request is made.
    const QString before = label_3->text();
    // A new parse: the bar of a finished run shows nothing any more.
    if (!pageQueue(false)->running())
        progressBar->setValue(0);
    try {
        label_3->setText(QStringLiteral("正在解析…"));
        auto *worker = new Worker_dy_single(lineEdit, label_3);
        // A replaced worker that still runs keeps delivering its row; it is
        // freed once its thread has ended.
        const QPointer<Worker_dy_single> previous = Workerdy;
        Workerdy = worker;
        if (previous)
            retireThread(previous);
        // The worker sends its row from the GUI thread.
        connect(worker, &Worker_dy_single::result_signal_Dou, this, &Reelwick::start_du_sig_table);
        connect(worker, &Worker_dy_single::result_failed_Dou, this, &Reelwick::start_du_failed_row);
        worker->start();
        trackThread(worker);
        watchParse(worker, parse, label_3, before);
    } catch (...) {
        diag::out("单次解析失败");
        label_3->setText(before);
    }
}

void Reelwick::start_du_sig_table(const QString &name_up, const QString &video_down, const QString &title_dy,
                                  const post::Post &post)
{
    try {
        diag::out("添加成功");
        const QStringList row{QStringLiteral("."), title_dy, video_down, name_up, QStringLiteral("未下载")};
        add_row(row, tableWidget, post);
    } catch (...) {
        diag::out("下载状态失败");
    }
}

void Reelwick::start_du_failed_row(const QString &name_up, const QString &video_down, const QString &title_dy,
                                   const QString &cause)
{
    diag::out("解析失败", cause);
    add_failed_row({QStringLiteral("."), title_dy, video_down, name_up}, tableWidget, cause);
}
