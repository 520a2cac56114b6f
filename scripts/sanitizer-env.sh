# The sanitizers' settings for a run of the sanitizer build (scripts/test.sh --sanitize,
# scripts/soak.sh): sourced, so the tests and every program they start inherit them.
# Leaks are findings; the few inside system libraries, with no frame of ours, are listed with
# their reasons in tests/lsan.supp.
_torvex_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1:check_initialization_order=1:strict_init_order=1:detect_invalid_pointer_pairs=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$_torvex_root/tests/lsan.supp:print_suppressions=0}
unset _torvex_root
