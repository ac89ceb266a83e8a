#!/usr/bin/env bash
# The locale check passes on this tree, fails naming file and line on a tree
# with one locale-dependent number call planted in product code, and lets
# through calls that keep to the C conventions, mentions in comments and
# strings, and tests.
set -uo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
check="$src/scripts/check_locale.py"
fail() { echo "FAIL: $*"; exit 1; }

"$check" "$src" >/dev/null || fail "the tree itself has a locale-dependent number call"

plant=$(mktemp -d)
trap 'rm -rf "$plant"' EXIT
# file|line planted as line 2 of the file
refused=(
  'engine/view/a.cpp|double v = std::strtod(text, nullptr);'
  'engine/kernel/b.h|inline double f(const char *t) { return atof(t); }'
  'control/c.cpp|const float v = strtof(t, &end);'
  'editor/tools/d.cpp|const double v = std::stod(text);'
  'platform/e.cpp|std::snprintf(buffer, sizeof buffer, "%.2f", v);'
  'modules/zip/f.cpp|sscanf(line, "%d %lf", &n, &v);'
  'engine/kernel/g.cpp|return format("%.3f", value);'
  'editor/shell/h.cpp|std::printf("scale %g\n", scale);'
  'engine/window/i.cpp|std::locale::global(std::locale(""));'
  'editor/shell/j.cpp|const QString t = QLocale().toString(v);'
  'editor/shell/k.cpp|const double v = QLocale::system().toDouble(t);'
  'engine/presentation/l.cpp|std::ostringstream os; os << value;'
  'editor/exchange/m.cpp|const QString t = QString("%L1").arg(v);'
  'platform/n.cpp|std::setlocale(LC_ALL, "");'
)
for c in "${refused[@]}"; do
  file=${c%%|*} line=${c#*|}
  rm -rf "${plant:?}"/*
  mkdir -p "$plant/$(dirname "$file")"
  printf '#include <cstdio>\n%s\n' "$line" >"$plant/$file"
  out=$("$check" "$plant" 2>&1) && fail "$file with '$line' passed"
  grep -qF "$file:2:" <<<"$out" || fail "no report naming $file line 2: $out"
done

# Calls in the C conventions, mentions that are no calls, and tests pass.
rm -rf "${plant:?}"/*
mkdir -p "$plant/engine/view" "$plant/editor/shell" "$plant/tests/engine"
cat >"$plant/engine/view/ok.cpp" <<'EOF'
// atof and strtod would read "1,5" in a German locale; "%.2f" too.
/* std::stod(text) */
double a = CNumberScan(text);
std::string b = CNumberFixed(v, 2);
std::snprintf(buffer, sizeof buffer, "%d of %s, 100%%", n, name);
const char *note = "strtod(text) and atof are words here";
QString c = QString::asprintf("%.2f", v);
QString d = QString::number(v, 'f', 2);
double e = QString("1.5").toDouble();
double f = my_strtod_like(text);
std::ostringstream os;
os.imbue(std::locale::classic());
os << value;
std::ostringstream bytes;
bytes << in.rdbuf();
EOF
printf 'double v = std::atof("1.5");\n' >"$plant/tests/engine/t.cpp"
out=$("$check" "$plant" 2>&1) || fail "calls in the C conventions refused: $out"
echo "locale check: every planted call refused, the C conventions and the tree pass"
