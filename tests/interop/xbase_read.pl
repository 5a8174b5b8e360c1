#!/usr/bin/perl
# Reads an index file with XBase::Index: prints its walk (record TAB key, one
# a line; numbers as %.1f) and then, for every key of the walk, looks it up
# by key search and prints "seek KEY -> RECORD" for the first entry found.
use strict;
use warnings;
use XBase::Index;

my ($file, $numeric) = @ARGV;
my $index = XBase::Index->new($file) or die XBase::Index->errstr;
$index->prepare_select;
my @keys;
while (my ($key, $recno) = $index->fetch) {
    my $text = $numeric ? sprintf('%.1f', $key) : $key;
    print "$recno\t$text\n";
    push @keys, [$key, $text];
}
my %seen;
for my $k (@keys) {
    next if $seen{$k->[1]}++;
    $index->prepare_select_eq($k->[0]);
    my ($key, $recno) = $index->fetch;
    my $text = defined $key ? ($numeric ? sprintf('%.1f', $key) : $key) : '<none>';
    print "seek $k->[1] -> ", ($text eq $k->[1] ? 'same' : "other $text"), "\n";
}
