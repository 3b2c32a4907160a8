# The set-up the corpus benchmark scripts share; sourced from the repository root with the
# script's arguments. Reads -b BUILD (build/release), -n FILES (the caller's `count`) and
# -r REPS (5); sets build, count, reps and shared, leaves OPTIND past the options, and
# defines `median` (of numbers on standard input, the mean of the middle two for an even count).
build=build/release
reps=5
while getopts "b:n:r:" opt; do
  case $opt in
    b) build=$OPTARG ;;
    n) count=$OPTARG ;;
    r) reps=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shared=${TAVLEN_SHARED:-../shared}
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
