/*
 * Turns a State into line-based text and back. SaveState writes one "key=value" line per record:
 * single strings escaped, related numbers joined by ';', and lists (rates, names, Z records,
 * coupon items and payments) as repeated keys. LoadState starts from a default State and reads the
 * lines in any order, dispatching on the key; repeated keys append. It throws on an unknown key, a
 * line without '=' or a missing field. A coupon's header line must come before its ".item" and
 * ".pay" lines, because loading the header resets that coupon, and SaveState writes them in that
 * order.
 */
#include "platform/ecf/sim/sim_state.h"

#include <sstream>
#include <stdexcept>

#include "platform/ecf/sim/sim_text.h"

namespace ecfsim {

// Only items not cancelled count: items of 500 and 300 cents with the 300 cancelled give 500.
int64_t Coupon::Gross() const {
  int64_t sum = 0;
  for (const Item& i : items)
    if (!i.cancelled) sum += i.total_cents;
  return sum;
}
// Unlike Gross, cancelled items count too: the same two items give 800.
int64_t Coupon::Registered() const {
  int64_t sum = 0;
  for (const Item& i : items) sum += i.total_cents;
  return sum;
}
// Gross 500, discount 50 and surcharge 20 give 470.
int64_t Coupon::Net() const { return Gross() - discount_cents + surcharge_cents; }
int64_t Coupon::Paid() const {
  int64_t sum = 0;
  for (const Payment& p : payments) sum += p.cents;
  return sum;
}

// Only these four fields are checked: per-position values, discounts and surcharges alone do not
// make a day count as moved.
bool Totals::Moved() const { return gross != 0 || cancellations != 0 || !non_fiscal.empty() || first_coo != 0; }

namespace {

std::string I(int64_t v) { return std::to_string(v); }

// An empty field reads as 0. Trailing characters are rejected by comparing the digits stoll used
// with the field length, so "12x" throws.
int64_t N(const std::vector<std::string>& f, size_t i) {
  if (i >= f.size()) throw std::runtime_error("estado do simulador: campo ausente");
  const std::string& t = f[i];
  if (t.empty()) return 0;
  size_t used = 0;
  long long v = std::stoll(t, &used);
  if (used != t.size()) throw std::runtime_error("estado do simulador: número inválido " + t);
  return v;
}

// Same missing-field check as N, for an escaped text field.
std::string S(const std::vector<std::string>& f, size_t i) {
  if (i >= f.size()) throw std::runtime_error("estado do simulador: campo ausente");
  return Unescape(f[i]);
}

// Produces seven fields for a ';'-joined line: per-position values joined by ',', the four sums,
// the first COO, then the non-fiscal registers as escaped "name:cents" joined by ','. TotalsFrom
// reads them back from a given offset.
std::string TotalsText(const Totals& t) {
  std::vector<std::string> pos, nf;
  for (int64_t v : t.per_position) pos.push_back(I(v));
  for (const auto& [name, cents] : t.non_fiscal) nf.push_back(Escape(name) + ":" + I(cents));
  return Join(
      {Join(pos, ','), I(t.gross), I(t.cancellations), I(t.discounts), I(t.surcharges), I(t.first_coo), Join(nf, ',')},
      ';');
}

// `at` is where the seven Totals fields start: 5 on a "z" line, after the five Z fields, and 0 on
// a "today" line. Extra position values beyond kPositions are ignored, and missing ones stay 0.
Totals TotalsFrom(const std::vector<std::string>& f, size_t at) {
  Totals t;
  std::vector<std::string> pos = Split(f.at(at), ',');
  for (size_t i = 0; i < pos.size() && i < t.per_position.size(); ++i) t.per_position[i] = N(pos, i);
  t.gross = N(f, at + 1);
  t.cancellations = N(f, at + 2);
  t.discounts = N(f, at + 3);
  t.surcharges = N(f, at + 4);
  t.first_coo = static_cast<int>(N(f, at + 5));
  // The registers field is optional: absent or empty means no non-fiscal registers.
  if (at + 6 < f.size() && !f[at + 6].empty()) {
    for (const std::string& e : Split(f[at + 6], ',')) {
      std::vector<std::string> kv = Split(e, ':');
      if (kv.size() != 2) throw std::runtime_error("estado do simulador: registrador inválido");
      t.non_fiscal[Unescape(kv[0])] = N(kv, 1);
    }
  }
  return t;
}

// Writes the coupon header, then one line per item and payment under key+".item" and key+".pay",
// so LoadState sees the header first.
void PutCoupon(std::ostringstream& o, const std::string& key, const Coupon& c) {
  o << key << "=" << Join({I(c.coo), I(c.discount_cents), I(c.surcharge_cents), I(c.closed), I(c.cancelled)}, ';')
    << "\n";
  for (const Item& i : c.items)
    o << key << ".item="
      << Join({I(i.seq), Escape(i.code), Escape(i.description), Escape(i.unit), I(i.position), I(i.qty_milli),
               I(i.price_mills), I(i.discount_cents), I(i.total_cents), I(i.cancelled)},
              ';')
      << "\n";
  for (const Payment& p : c.payments) o << key << ".pay=" << Join({I(p.slot), Escape(p.name), I(p.cents)}, ';') << "\n";
}

}  // namespace

// Fixed keys come first, then the repeated lists, then the two coupons. LoadState does not depend
// on this order, except for each coupon's header preceding its items and payments.
std::string SaveState(const State& s) {
  std::ostringstream o;
  o << "printer=" << Escape(s.printer) << "\n";
  o << "serial=" << Escape(s.serial) << "\n";
  o << "number=" << Escape(s.number) << "\n";
  o << "variant=" << Escape(s.variant) << "\n";
  o << "counters=" << Join({I(s.grand_total), I(s.coo), I(s.crz), I(s.restarts)}, ';') << "\n";
  o << "flags="
    << Join({I(s.daylight_saving), I(s.managerial), I(s.truncate), I(static_cast<int>(s.day)), I(s.day_date),
             I(s.z_date), I(s.rate_capacity)},
            ';')
    << "\n";
  o << "operator=" << Escape(s.operator_name) << "\n";
  // Rates are written in table order and loaded with push_back, so their order gives the numbered
  // positions.
  for (const Rate& r : s.rates) o << "rate=" << r.kind << ";" << r.hundredths << "\n";
  // Slot 0 is never written, and empty names are skipped; both load back as empty.
  for (size_t i = 1; i < s.payment_names.size(); ++i)
    if (!s.payment_names[i].empty()) o << "payname=" << i << ";" << Escape(s.payment_names[i]) << "\n";
  for (size_t i = 0; i < s.voucher_names.size(); ++i)
    if (!s.voucher_names[i].empty()) o << "vouchername=" << i << ";" << Escape(s.voucher_names[i]) << "\n";
  for (const ZRecord& z : s.reductions)
    o << "z=" << Join({I(z.date), I(z.crz), I(z.first_coo), I(z.last_coo), I(z.grand_total), TotalsText(z.totals)}, ';')
      << "\n";
  o << "today=" << TotalsText(s.today) << "\n";
  o << "doc="
    << Join({I(static_cast<int>(s.doc)), I(static_cast<int>(s.phase)), I(s.last_doc_was_coupon), Escape(s.doc_register),
             I(s.doc_value), I(s.doc_paid)},
            ';')
    << "\n";
  PutCoupon(o, "coupon", s.coupon);
  PutCoupon(o, "last", s.last_coupon);
  const Faults& f = s.faults;
  o << "peripherals="
    << Join({I(s.drawer_open), I(s.line_feeds), I(f.offline), I(f.cover_open), I(static_cast<int>(f.paper))}, ';')
    << "\n";
  o << "faults="
    << Join({I(f.no_answer), I(f.fail_next), I(f.fail_kind), I(f.refuse_items), I(f.refuse_kind), I(f.delay_ms),
             I(f.corrupt_reply), I(f.lose_answer)},
            ';')
    << "\n";
  // Written only when a count or a target is set; when absent, the defaults of zero and
  // Strike::None load.
  if (f.calls || f.strike_at)
    o << "strike=" << Join({I(f.calls), I(f.strike_at), I(static_cast<int>(f.strike))}, ';') << "\n";
  o << "clock=" << Escape(s.clock) << "\n";
  return o.str();
}

// Keys that are absent keep the State defaults, e.g. serial "SIM0000000001" and rate_capacity 16.
State LoadState(const std::string& text) {
  State s;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    // Splits at the first '=', so a value may itself contain '='.
    size_t eq = line.find('=');
    if (eq == std::string::npos) throw std::runtime_error("estado do simulador: linha inválida");
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    // Split for every key, but the plain text keys below unescape the whole value instead.
    std::vector<std::string> f = Split(value, ';');
    if (key == "printer")
      s.printer = Unescape(value);
    else if (key == "serial")
      s.serial = Unescape(value);
    else if (key == "number")
      s.number = Unescape(value);
    else if (key == "variant")
      s.variant = Unescape(value);
    else if (key == "operator")
      s.operator_name = Unescape(value);
    else if (key == "clock")
      s.clock = Unescape(value);
    else if (key == "counters") {
      s.grand_total = N(f, 0);
      s.coo = static_cast<int>(N(f, 1));
      s.crz = static_cast<int>(N(f, 2));
      s.restarts = static_cast<int>(N(f, 3));
    } else if (key == "flags") {
      s.daylight_saving = N(f, 0);
      s.managerial = N(f, 1);
      s.truncate = N(f, 2);
      s.day = static_cast<DayState>(N(f, 3));
      s.day_date = static_cast<int>(N(f, 4));
      s.z_date = static_cast<int>(N(f, 5));
      s.rate_capacity = static_cast<int>(N(f, 6));
    } else if (key == "rate") {
      // The kind must be exactly one character, e.g. "T;1700".
      if (f.size() != 2 || f[0].size() != 1) throw std::runtime_error("estado do simulador: alíquota inválida");
      s.rates.push_back({f[0][0], static_cast<int>(N(f, 1))});
    } else if (key == "payname") {
      size_t i = static_cast<size_t>(N(f, 0));
      // Payment names live in slots 1..15; index 0 is refused here, while voucher names below
      // accept 0..10.
      if (i < 1 || i >= s.payment_names.size())
        throw std::runtime_error("estado do simulador: forma de pagamento inválida");
      s.payment_names[i] = S(f, 1);
    } else if (key == "vouchername") {
      size_t i = static_cast<size_t>(N(f, 0));
      if (i >= s.voucher_names.size()) throw std::runtime_error("estado do simulador: comprovante inválido");
      s.voucher_names[i] = S(f, 1);
    } else if (key == "z") {
      ZRecord z;
      z.date = static_cast<int>(N(f, 0));
      z.crz = static_cast<int>(N(f, 1));
      z.first_coo = static_cast<int>(N(f, 2));
      z.last_coo = static_cast<int>(N(f, 3));
      z.grand_total = N(f, 4);
      z.totals = TotalsFrom(f, 5);
      s.reductions.push_back(z);
    } else if (key == "today") {
      s.today = TotalsFrom(f, 0);
    } else if (key == "doc") {
      s.doc = static_cast<Doc>(N(f, 0));
      s.phase = static_cast<Phase>(N(f, 1));
      s.last_doc_was_coupon = N(f, 2);
      s.doc_register = S(f, 3);
      s.doc_value = N(f, 4);
      s.doc_paid = N(f, 5);
    } else if (key == "coupon" || key == "last") {
      Coupon& c = key == "coupon" ? s.coupon : s.last_coupon;
      // The header clears any items and payments already read for this coupon, which is why it has
      // to precede them.
      c = Coupon{};
      c.coo = static_cast<int>(N(f, 0));
      c.discount_cents = N(f, 1);
      c.surcharge_cents = N(f, 2);
      c.closed = N(f, 3);
      c.cancelled = N(f, 4);
    } else if (key == "coupon.item" || key == "last.item") {
      // The first letter tells "coupon.*" from "last.*".
      Coupon& c = key[0] == 'c' ? s.coupon : s.last_coupon;
      Item i;
      i.seq = static_cast<int>(N(f, 0));
      i.code = S(f, 1);
      i.description = S(f, 2);
      i.unit = S(f, 3);
      i.position = static_cast<int>(N(f, 4));
      i.qty_milli = N(f, 5);
      i.price_mills = N(f, 6);
      i.discount_cents = N(f, 7);
      i.total_cents = N(f, 8);
      i.cancelled = N(f, 9);
      c.items.push_back(i);
    } else if (key == "coupon.pay" || key == "last.pay") {
      Coupon& c = key[0] == 'c' ? s.coupon : s.last_coupon;
      c.payments.push_back({static_cast<int>(N(f, 0)), S(f, 1), N(f, 2)});
    } else if (key == "peripherals") {
      s.drawer_open = N(f, 0);
      s.line_feeds = static_cast<int>(N(f, 1));
      s.faults.offline = N(f, 2);
      s.faults.cover_open = N(f, 3);
      s.faults.paper = static_cast<Paper>(N(f, 4));
    } else if (key == "faults") {
      s.faults.no_answer = static_cast<int>(N(f, 0));
      s.faults.fail_next = static_cast<int>(N(f, 1));
      s.faults.fail_kind = static_cast<int>(N(f, 2));
      s.faults.refuse_items = static_cast<int>(N(f, 3));
      s.faults.refuse_kind = static_cast<int>(N(f, 4));
      s.faults.delay_ms = static_cast<int>(N(f, 5));
      // The last two fields are optional, so an older six-field line still loads, leaving them at
      // 0.
      if (f.size() > 6) s.faults.corrupt_reply = static_cast<int>(N(f, 6));
      if (f.size() > 7) s.faults.lose_answer = static_cast<int>(N(f, 7));
    } else if (key == "strike") {
      s.faults.calls = N(f, 0);
      s.faults.strike_at = N(f, 1);
      s.faults.strike = static_cast<Strike>(N(f, 2));
    } else {
      // Any unrecognised key fails the whole load.
      throw std::runtime_error("estado do simulador: chave desconhecida " + key);
    }
  }
  return s;
}

}  // namespace ecfsim
