# Shared by the scan benchmarks: the generated trees they measure, and the peers they measure
# against. Source it; it defines functions only.

# install_missing COMMAND:PACKAGE...: installs from Debian the package of each command that is not
# at hand (with sudo when not root).
install_missing() {
    local pair missing=() sudo=()
    for pair in "$@"; do
        command -v "${pair%%:*}" > /dev/null || missing+=("${pair#*:}")
    done
    ((${#missing[@]})) || return 0
    echo "installing: ${missing[*]}"
    [[ $(id -u) -ne 0 ]] && sudo=(sudo)
    "${sudo[@]}" apt-get update -q > /dev/null
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" > /dev/null
}

# build_tree TREE FILES FOLDERS: the generated tree, built once and reused while FILES and FOLDERS
# stay the same.
build_tree() {
    local tree=$1 files=$2 folders=$3
    local stamp="$tree/.bench-tree $files $folders"
    if [[ -e "$stamp" ]]; then
        echo "tree: $tree (reused)"
        return
    fi
    echo "tree: building $tree with $files files in about $folders folders ..."
    rm -rf "$tree"
    mkdir -p "$tree"
    # Three levels of folders, files spread round-robin, sizes from a fixed pseudo-random sequence
    # (mostly small, a few up to 1 GiB, all sparse), every 200th file hard-linked into the next
    # folder, every 500th file and every 1000th folder also reached by a symbolic link, a few
    # dangling links.
    perl -e '
        use strict; use warnings;
        my ($root, $files, $folders) = @ARGV;
        my $l1 = 30; my $l2 = 30;
        my $l3 = int(($folders - $l1 - $l1 * $l2) / ($l1 * $l2)); $l3 = 1 if $l3 < 1;
        my @dirs;
        for my $a (1 .. $l1) {
            my $da = sprintf("%s/top%02d", $root, $a); mkdir $da or die "$da: $!";
            for my $b (1 .. $l2) {
                my $db = sprintf("%s/mid%02d", $da, $b); mkdir $db or die "$db: $!";
                push @dirs, $db;
                for my $c (1 .. $l3) {
                    my $dc = sprintf("%s/leaf %03d", $db, $c); mkdir $dc or die "$dc: $!";
                    push @dirs, $dc;
                }
            }
        }
        my $seed = 12345;
        sub rnd { $seed = ($seed * 1103515245 + 12345) % 2147483648; return $seed; }
        for my $i (0 .. $files - 1) {
            my $d = $dirs[$i % @dirs];
            my $f = sprintf("%s/file%06d.dat", $d, $i);
            my $r = rnd();
            my $size = ($r % 1000 == 0) ? ($r % 1073741824) : ($r % 65536);
            open(my $fh, ">", $f) or die "$f: $!"; close $fh;
            truncate($f, $size) or die "$f: $!";
            if ($i % 200 == 0) { link $f, sprintf("%s/hardlink%06d.dat", $dirs[($i + 1) % @dirs], $i) or die $!; }
            if ($i % 500 == 0) { symlink $f, sprintf("%s/filelink%06d", $d, $i) or die $!; }
            if ($i % 5000 == 0) { symlink "missing$i", sprintf("%s/dangling%06d", $d, $i) or die $!; }
        }
        for (my $j = 0; $j < @dirs; $j += 1000) { symlink $dirs[($j + 7) % @dirs], "$dirs[$j]/folderlink" or die $!; }
    ' "$tree" "$files" "$folders"
    touch "$stamp"
    echo "tree: $(find "$tree" -type d | wc -l) folders, $(find "$tree" -type f | wc -l) files," \
        "$(find "$tree" -type l | wc -l) links, $(du -sh "$tree" | cut -f1) on disk"
}

# build_flat DIR COUNT: one folder of COUNT empty files, built once.
build_flat() {
    local dir=$1 count=$2
    local stamp="$dir.stamp-$count"
    if [[ -e "$stamp" ]]; then
        echo "flat: $dir (reused)"
        return
    fi
    echo "flat: building $dir with $count empty files ..."
    rm -rf "$dir"
    mkdir -p "$dir"
    perl -e 'my ($d, $n) = @ARGV; chdir $d or die "$d: $!";
             for my $i (0 .. $n - 1) { open(my $f, ">", sprintf("file%06d", $i)) or die $!; close $f }' \
        "$dir" "$count"
    touch "$stamp"
}

# build_chain DIR DEPTH: a chain of DEPTH folders "d", each holding one empty file "f", built once.
# Paths this deep pass PATH_MAX, so the chain is made one folder at a time.
build_chain() {
    local dir=$1 depth=$2
    [[ -e $dir/.done ]] && return
    echo "chain: building $dir $depth folders deep ..."
    rm -rf "$dir"
    mkdir -p "$dir"
    perl -e 'my ($d, $n) = @ARGV; chdir $d or die "$d: $!";
             for (1 .. $n) { mkdir "d" or die $!; chdir "d" or die $!; open(my $f, ">", "f") or die $!; close $f; }' \
        "$dir" "$depth"
    touch "$dir/.done"
}

# set_cold_mode: sets cold to 1 when COLD=1 asks for a cold cache and the caches can be dropped
# (root only); otherwise says so and sets it to 0 (warm).
set_cold_mode() {
    cold=${COLD:-0}
    if [[ $cold == 1 && ($(id -u) -ne 0 || ! -w /proc/sys/vm/drop_caches) ]]; then
        echo "cold: the caches can be dropped only as root; measuring warm"
        cold=0
    fi
}

# drop_caches FILE...: empties the page cache, then reads the files back, so that only what is
# measured is cold (a program just started has its own files in the cache).
drop_caches() {
    sync
    echo 3 > /proc/sys/vm/drop_caches
    cat "$@" > /dev/null 2>&1 || true
}
