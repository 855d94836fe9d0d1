// The benchmarks' in-process host: session, module, generated drawings, captured console.
#include "bench/bench_host.h"

#include <cstdio>
#include <cstdlib>

#include "hostsim/base/accounting.h"
#include "hostsim/base/console.h"
#include "hostsim/docs/documents.h"
#include "hostsim/app/host_session.h"
#include "hostsim/app/registry.h"
#include "hostsim/cmdline/input.h"
#include "hostsim/db/database.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/files/drawing_file.h"

namespace qvbench {

namespace {

[[noreturn]] void giveUp(const std::string& why)
{
    // exit() does not unwind the stack, so callers need no error path and can use their results
    // straight after the test.
    std::fprintf(stderr, "qvbench: %s\n", why.c_str());
    std::exit(1);
}

void closeAllDocuments()
{
    // Each pass asks again which document is current, since a close changes that; the loop ends
    // when none is left.
    while (qvsim::Document* doc = qvsim::currentDocument())
        qvsim::documentManager().close(doc);
}

}  // namespace

BenchHost& BenchHost::instance()
{
    static BenchHost host;
    return host;
}

BenchHost::BenchHost()
{
    // The capture comes first, so that what the session and the module print while starting is
    // caught too.
    qvsim::setConsoleCapture(&m_transcript);
    m_session = std::make_unique<qvsim::HostSession>(qvsim::HostOptions{});
    std::string error;
    const std::string module = std::string(QVHX_BIN_DIR) + "/qvTscale.crx";
    if (!m_session->loadModule(module, error))
        giveUp("cannot load " + module + ": " + error);
}

BenchHost::~BenchHost()
{
    // Documents are closed while the module is still loaded. The capture is lifted last, because
    // it points into this object.
    closeAllDocuments();
    qvsim::moduleLoader().unloadAll();
    qvsim::setConsoleCapture(nullptr);
}

void BenchHost::closeDrawing()
{
    closeAllDocuments();
    // No real count equals this largest value, so the next useDrawing cannot mistake the closed
    // drawing for the one asked for.
    m_textCount = static_cast<std::size_t>(-1);
    m_writable.clear();
    m_writable.shrink_to_fit();
}

qvsim::Database& BenchHost::useDrawing(std::size_t textCount, bool warm, DrawingMix mix)
{
    // `warm` is not compared: a reused drawing is handed back as it stands, opened before or not.
    // For a cold start, call closeDrawing first.
    if (textCount == m_textCount && mix == m_mix && qvsim::currentDatabase())
        return *qvsim::currentDatabase();
    closeDrawing();
    std::unique_ptr<qvsim::Database> db;
    {
        // The JSON text lives only in this block, so its memory is given back before the document
        // is added and warmed.
        const std::string json = generateDrawing(textCount, &m_counts, mix);
        std::string error;
        if (!qvsim::loadDrawingString(json, db, error))
            giveUp("the generated drawing does not load: " + error);
    }
    qvsim::documentManager().add(std::make_unique<qvsim::Document>(std::move(db), std::string()));
    m_textCount = textCount;
    m_mix = mix;
    // Reads the current database, so it must follow add() above; the warming loop then walks the
    // list it fills.
    findWritable();
    if (warm)
        for (QvDbObjectId id : m_writable) {
            QvDbObject* object = nullptr;
            if (qvdbOpenObject(object, id, QvDb::kForRead) == Qvhx::eOk)
                object->close();
        }
    return *qvsim::currentDatabase();
}

void BenchHost::findWritable()
{
    m_writable.clear();
    m_writablePlain = 0;
    const qvsim::Database& db = *qvsim::currentDatabase();
    auto take = [&](const QvDbImpObject& r) {
        const qvsim::Layer* layer = db.layerOf(r.layer);
        // A layer that is not found counts as unlocked. An attribute is judged by its own layer,
        // not by that of its block reference.
        if (r.erased || (layer && layer->locked))
            return;
        m_writable.push_back(qvsim::objectIdOf(r));
        m_writablePlain += r.annotative ? 0 : 1;
    };
    for (std::uint32_t index : db.modelSpace()) {
        const QvDbImpObject* r = db.object(index);
        if (!r)
            continue;
        switch (r->kind) {
        case qvsim::EntityKind::Text:
        case qvsim::EntityKind::AttributeDefinition:
        case qvsim::EntityKind::MText: take(*r); break;
        case qvsim::EntityKind::BlockReference:
            for (std::uint32_t a : qvsim::asInsertRecord(*r).attributes)
                if (const QvDbImpObject* attribute = db.object(a))
                    take(*attribute);
            break;
        default: break;
        }
    }
}

void BenchHost::run(const std::wstring& line, const std::vector<std::wstring>& answers)
{
    m_transcript.clear();
    qvsim::resetInput();
    for (const std::wstring& a : answers)
        qvsim::pushInput(a);
    m_session->execute(line);
    // Kept for check(): with four answers queued and three asked for, 1 is left and the run counts
    // as failed.
    m_answersLeft = qvsim::inputLeft();
}

void BenchHost::undo()
{
    // run() clears the transcript, so the command's own is kept and put back. m_answersLeft is
    // not, so check() belongs before undo().
    const std::wstring ran = m_transcript;
    run(L"UNDO", {});
    if (m_transcript.find(L" undone.") == std::wstring::npos)
        giveUp("UNDO did not undo: " + qvsim::toUtf8(m_transcript));
    m_transcript = ran;
}

std::string BenchHost::check() const
{
    if (!qvsim::accounting().allZero())
        return "the host still holds " + qvsim::accounting().describe();
    if (m_answersLeft != 0)
        return std::to_string(m_answersLeft) + " answers were not asked for: " + qvsim::toUtf8(m_transcript);
    // Without its first letter the word matches both Error and error.
    if (m_transcript.find(L"Warning") != std::wstring::npos || m_transcript.find(L"rror") != std::wstring::npos)
        return "the command reported a fault: " + qvsim::toUtf8(m_transcript.substr(0, 2000));
    return {};
}

long long scaledCount(const std::wstring& transcript)
{
    const std::wstring marker = L" text object(s) scaled.";
    // The last marker counts. From "37 text object(s) scaled." the loop steps back over 7 and 3; a
    // marker with no digit before it gives -1.
    const auto at = transcript.rfind(marker);
    if (at == std::wstring::npos)
        return -1;
    auto begin = at;
    while (begin > 0 && transcript[begin - 1] >= L'0' && transcript[begin - 1] <= L'9')
        --begin;
    if (begin == at)
        return -1;
    return std::wcstoll(transcript.c_str() + begin, nullptr, 10);
}

}  // namespace qvbench
