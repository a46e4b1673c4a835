#include "foundation/data/ActiveRecordDetails.h"

#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/util/Format.h"

namespace zyl {

IQuery& TActiveRecordDetail::GetQuery() {
  if (!owner_) throw EActiveRecordError("TActiveRecordDetail: detalhe sem lista dona");
  return owner_->GetQuery();
}

TQueryBuilder& TActiveRecordDetail::GetQueryBuilder() {
  if (!owner_) throw EActiveRecordError("TActiveRecordDetail: detalhe sem lista dona");
  return owner_->GetQueryBuilder();
}

TActiveRecordDetails::TActiveRecordDetails() : ownerThread_(CurrentThreadId()) {}

TActiveRecordDetails::~TActiveRecordDetails() {
  details_.clear();
  query_.reset();
  builder_.reset();
}

void TActiveRecordDetails::CheckThread() const {
  const int32_t self = CurrentThreadId();
  if (self != ownerThread_)
    throw EDatabaseError(
        Format("TActiveRecordDetails: a conexão dos detalhes pertence à thread %d e não pode ser usada na thread %d",
               ownerThread_, self));
}

IQuery& TActiveRecordDetails::GetQuery() {
  CheckThread();
  if (!query_) query_ = std::make_shared<TZylQuery>(connection_.Get());
  return *query_;
}

TQueryBuilder& TActiveRecordDetails::GetQueryBuilder() {
  CheckThread();
  if (!builder_) builder_ = std::make_unique<TQueryBuilder>(connection_.Get());
  return *builder_;
}

TActiveRecordDetail* TActiveRecordDetails::Find(const std::type_info& type) const {
  for (const TEntry& e : details_)
    if (typeid(*e.detail) == type) return e.detail.get();
  return nullptr;
}

TActiveRecordDetail& TActiveRecordDetails::AddLoaded(std::unique_ptr<TActiveRecordDetail> detail, TMaker make,
                                                     const TPrimaryKey& key) {
  detail->owner_ = this;
  detail->Load(key);  // a detail that fails to load is not kept
  details_.push_back(TEntry{std::move(detail), make});
  return *details_.back().detail;
}

void TActiveRecordDetails::SaveAll(const TPrimaryKey& key) {
  for (TEntry& e : details_) e.detail->Save(key);
}

void TActiveRecordDetails::Assign(const TActiveRecordDetails& other) {
  if (&other == this) return;
  details_.clear();
  for (const TEntry& source : other.details_) {
    std::unique_ptr<TActiveRecordDetail> copy = source.make();
    source.detail->AssignTo(*copy);
    copy->owner_ = this;
    details_.push_back(TEntry{std::move(copy), source.make});
  }
}

}  // namespace zyl
