// Every text of the messages the programs write on standard error, each
// said once: the messages are made of these, names, numbers, the system's
// reasons and the ": " and quotes between them. The manual's DIAGNOSTICS
// names every one (tests/manual_test.cc reads this file).
#ifndef TINTLIST_CORE_TEXTS_H
#define TINTLIST_CORE_TEXTS_H

namespace msg {

// A wrong command line.
inline constexpr char optionopen[] = "option '";
// The quote it begins with closes the one optionopen leaves open: "option '", then --x, then this
// text reads option '--x' needs a file name. What goes between must bring no quotes of its own.
inline constexpr char needsafile[] = "' needs a file name";
inline constexpr char takesnoargument[] = "' takes no argument";
inline constexpr char ambiguousoption[] = "ambiguous option '";
inline constexpr char unknownoption[] = "unknown option '";
// Holds the dash already, unlike unknownoption, so only the letter goes behind it: x gives unknown
// option '-x, and the closing quote is still to come.
inline constexpr char unknownshortoption[] = "unknown option '-";
// The first quote closes the option, the last one opens the word found in place of the file name,
// so a closing quote must follow that word.
inline constexpr char needsafilenot[] = "' needs a file name, not '";
inline constexpr char takesthefile[] = " takes the file to update: ";
inline constexpr char afilenamed[] = " FILE; a file named '";
// Ends in ./ without a blank so that the file name joins on directly: for a file named -b the
// message reads '-b' is written ./-b.
inline constexpr char iswrittenhere[] = "' is written ./";
inline constexpr char optionitakes[] = "option '-i' takes '";
inline constexpr char nosuchfileforbackup[] =
    "' for the file to update, and there is no such file: for a backup, use -b -i FILE";
inline constexpr char asecond[] = "a second ";
inline constexpr char eachrunserves[] = "': each run serves one; run the program once for each";
inline constexpr char afileofthatname[] = "; a file of that name is written ./";
inline constexpr char unexpectedargument[] = "unexpected argument '";
// Ends in a blank and isthefirstargument begins with one, so the word between them needs none.
inline constexpr char nofileofthatname[] = "': no file of that name, and the ";
inline constexpr char isthefirstargument[] = " is the first argument";
inline constexpr char touseafile[] = ": to update it, use -i FILE; to read it, < FILE";
inline constexpr char optionbneeds[] = "option '-b' needs '-i FILE': use ";
inline constexpr char backupinplace[] = " -b -i ";
inline constexpr char fileword[] = "FILE";
inline constexpr char unknownvariant[] = "unknown ";

// Standard input and output.
inline constexpr char cutshort[] = "the file was cut short while it was read";
// Names its stream itself, so stdinprefix in front would say it twice. The compiler joins the two
// pieces as they stand: the blank after < must stay inside the first.
inline constexpr char checkneedsafile[] =
    "standard input: --check compares a merge with its input, which must be a file: use < "
    "FILE or -i FILE";
inline constexpr char inputisoutput[] =
    "standard input and standard output are the same file; write the result to another file";
inline constexpr char stdinprefix[] = "standard input: ";
inline constexpr char stdoutprefix[] = "standard output: ";
// The offset goes between this text and endedtheinput, which have the blanks on both sides of it:
// "the Ctrl-Z at offset 120 ended the input".
inline constexpr char stdinctrlz[] = "standard input: the Ctrl-Z at offset ";
inline constexpr char endedtheinput[] = " ended the input; what follows it was not read";
inline constexpr char noextensionswould[] =
    "no [EXTENSIONS] line (it must begin the line, in capitals): a run would write "
    "instructions instead of a merge";
inline constexpr char noextensionswritten[] =
    "no [EXTENSIONS] line (it must begin the line, in capitals): instructions written "
    "instead of a merge";
inline constexpr char stdinname[] = "standard input";
inline constexpr char thenis[] = "is ";

// The warnings of a merge and the line of -v.
inline constexpr char infrontold[] =
    "stands in front of [EXTENSIONS] and stays there: an INI reader that takes the first "
    "section of a name reads it instead of the new one";
// For a section such as [Extensions], which differs from the new one in letter case only;
// infrontold is for the same spelling. Both begin with a verb and no blank, so the section's name
// and a blank must come first.
inline constexpr char infrontothercase[] =
    "stands in front of [EXTENSIONS] and stays there: an INI reader that ignores letter case "
    "and takes the first section of a name reads it instead of [EXTENSIONS]";
inline constexpr char alreadyuptodate[] = ": already up to date";
inline constexpr char saidinstructions[] = ": no [EXTENSIONS] line: instructions written";
inline constexpr char saidwouldwrite[] = ": no [EXTENSIONS] line: a run would write instructions";
inline constexpr char updated[] = "updated";
inline constexpr char wouldbeupdated[] = "would be updated";
inline constexpr char merged[] = "merged";
inline constexpr char oneentry[] = " entry";
inline constexpr char manyentries[] = " entries";
inline constexpr char commentedout[] = " commented out, ";
inline constexpr char oneoldsection[] = " old section";
inline constexpr char manyoldsections[] = " old sections";
// Closes a parenthesis that the texts of this line do not open. With 3 entries and 1 section the
// pieces give "3 entries commented out, 1 old section removed, 2 sections added)". The 2 is fixed
// text, so it must change if a merge comes to add another number of sections.
inline constexpr char removedadded[] = " removed, 2 sections added)";
inline constexpr char lineprefix[] = ": line ";

// An update in place.
inline constexpr char inthefolder[] = " in folder ";
inline constexpr char waitingforlock[] = "waiting for another program that is updating ";
inline constexpr char cannotlock[] = "cannot lock it";
inline constexpr char replacedagain[] = ": it was replaced again and again while it was opened";
inline constexpr char foundleft[] = ": found ";
// Says what an update would do, where became tells of the same thing done. It ends in a blank for
// the name the old text is to get; foundtemporary needs no name and is complete.
inline constexpr char foundoldtext[] =
    ", the old text of a run that was stopped after it had updated the file; "
    "an update makes it ";
inline constexpr char foundtemporary[] =
    ", a temporary file left by a run that was stopped; an update removes it";
inline constexpr char removedleft[] = ": removed ";
inline constexpr char removedtemporary[] = ", a temporary file left by a run that was stopped";
inline constexpr char stoppedhadupdated[] =
    ": a run that was stopped had updated it; its old text ";
inline constexpr char became[] = " became ";
inline constexpr char cannotmakeold[] = ": cannot make ";
// Has a comma at both ends because a name stands on each side: "cannot make A, the old text of a
// run that was stopped, B".
inline constexpr char oldtextofstopped[] = ", the old text of a run that was stopped, ";
inline constexpr char cannotmakebackupfile[] = ": cannot make the backup file ";
inline constexpr char backupisfile[] = "it is the file itself, under another name";
// The bare form of cannotmakebackupfile, without the ": " in front and the blank for a name
// behind. The two are not interchangeable: a swap doubles or loses a separator.
inline constexpr char cannotmakebackup[] = "cannot make the backup file";
inline constexpr char cannotcreatebackup[] = "cannot create the backup file";
inline constexpr char cannotwritebackupfile[] = ": cannot write the backup file: ";
inline constexpr char cannotwritebackup[] = "cannot write the backup file";
inline constexpr char cannotwritenew[] = "cannot write the new file";
inline constexpr char changedwhileupdated[] =
    " changed while it was being updated; it was left as the other program wrote it";
inline constexpr char cannotputnew[] = "cannot put the new file in place";
// The update itself has succeeded here; only the renaming of the old text failed. keptas follows
// the wanted name and leads to the one where the old text can be found.
inline constexpr char updatedbutold[] = ": updated, but its old text could not become ";
inline constexpr char keptas[] = " and is kept as ";
// An update puts a new file under the name instead of writing into the old one, so another hard
// link still leads to the old contents.
inline constexpr char updatedonelink[] =
    ": updated; its other name (a hard link) keeps the old text";
inline constexpr char updatedlinks[] = ": updated; its ";
inline constexpr char otherlinkskeep[] = " other names (hard links) keep the old text";
inline constexpr char noextensionsleft[] =
    "no [EXTENSIONS] line (it must begin the line, in capitals); the file was left as it was";
inline constexpr char noextensionsbeforectrlz[] =
    ": no [EXTENSIONS] line in front of the Ctrl-Z at offset ";
// A clause that continues noextensionsbeforectrlz behind its offset, hence the comma; endstextmore
// is the verb for ctrlzinfile. Exchanged, neither sentence would hold together.
inline constexpr char whichendstext[] =
    ", which ends its text, and more follows it; the file was left as it was";
inline constexpr char ctrlzinfile[] = ": the Ctrl-Z at offset ";
inline constexpr char endstextmore[] =
    " ends its text, and more follows it; the file was left as it was";
inline constexpr char cannotcreatenew[] = "cannot create the new file";
inline constexpr char cannotwritenewfile[] = ": cannot write the new file: ";
// Holds both quotes itself, as there is no name to put between them.
inline constexpr char filenameempty[] = "'': the file name is empty";
inline constexpr char itis[] = ": it is ";
inline constexpr char onlyregularfile[] = ", and only a regular file can be updated in place";
inline constexpr char isstandardinput[] = " (it is standard input: to merge that, leave out -i)";

// What the system tells of a file to update.
inline constexpr char apipe[] = "a pipe";
inline constexpr char asocket[] = "a socket";
inline constexpr char achardevice[] = "a character device (a terminal or the like)";
inline constexpr char ablockdevice[] = "a block device";
inline constexpr char notregularfile[] = "not a regular file";
inline constexpr char cannotreadextended[] = "cannot read its extended attributes";
inline constexpr char cannotkeepowner[] = "cannot keep its owner and group";
inline constexpr char runasowner[] =
    " (run the program as its owner, or update a copy of the file)";
inline constexpr char cannotkeepextended[] = "cannot keep its extended attribute";
// The texts about extended attributes follow the steps of AttributeFault: List is
// cannotreadextended, Keep is cannotkeepextended, ListNew is this one and Remove is the next. A
// new step there needs a text here.
inline constexpr char cannotreadnewattributes[] =
    "cannot read the extended attributes of the new file";
inline constexpr char cannotremoveextended[] =
    "cannot remove the extended attribute the new file took from its folder";
inline constexpr char cannotkeepmode[] = "cannot keep its mode";
// The case of a folder with the sticky bit, such as /tmp: leave to write the file is not enough,
// since an update replaces the name in the folder.
inline constexpr char anotherusersfile[] =
    "it is another user's, in a folder where only its owner may replace it";
inline constexpr char folderimmutable[] = "its folder is immutable or append-only";
// Names both states because fixedfile gives one answer for the two and does not tell which it
// found.
inline constexpr char fileimmutable[] = "it is immutable or append-only (chattr)";

// What Windows tells of a file to update.
inline constexpr char readonlyclear[] =
    "it is read-only, and a read-only file is not replaced; clear that first";
inline constexpr char isafolder[] = "it is a folder";
inline constexpr char readonly[] = "it is read-only, and a read-only file is not replaced";

// -o, --diff and --remove.
inline constexpr char takesthefiletowrite[] = " takes the file to write: ";
inline constexpr char asecondoutput[] = "a second output file '";
inline constexpr char onefileoutput[] = "': -o names the one file the output goes to";
// The reason follows the colon: iwritesitself or checkwritesnothing, which therefore begin without
// a blank.
inline constexpr char optionogoes[] = "option '-o' goes with a filter or --diff: ";
inline constexpr char iwritesitself[] = "-i writes each FILE itself";
inline constexpr char checkwritesnothing[] = "--check writes nothing";
inline constexpr char diffneedsafile[] =
    "standard input: --diff compares a run with its input, which must be a file: use < "
    "FILE or -i FILE";
inline constexpr char cannotholddiff[] = "cannot hold the diff in a temporary file: ";
inline constexpr char noextensionsremove[] =
    "no [EXTENSIONS] line (it must begin the line, in capitals): there are no entries to remove";
inline constexpr char isdifffile[] = ": it is the file that -o writes the diffs to; name another";
inline constexpr char cannotwriteit[] = ": cannot write it: ";
inline constexpr char onlyregularoutput[] = ", and -o writes only a regular file";
inline constexpr char outputisstdin[] = ": it is standard input, which -o cannot write: name another file";
inline constexpr char outputmade[] =
    " was made by another program while the output was being written; it was left as the "
    "other program wrote it";
inline constexpr char nothingtoremove[] = ": nothing to remove";
// Opens a parenthesis that the pieces after it leave open. With 3 entries and 2 sections they give
// ": removed (3 entries, 2 sections", and then what became of ASM and ASI.
inline constexpr char removedopen[] = ": removed (";
inline constexpr char wouldberemovedopen[] = ": would be removed (";
inline constexpr char oneentrycomma[] = " entry, ";
inline constexpr char manyentriescomma[] = " entries, ";
inline constexpr char onesection[] = " section";
inline constexpr char manysections[] = " sections";
inline constexpr char asmandasi[] = "; ASM and ASI";
// When ASM and ASI go to different assemblers, this text, givenback, a name, andasito and the
// second name share one verb: "; ASM given back to X and ASI to Y". asmandasi serves when both go
// to the same one.
inline constexpr char asmonly[] = "; ASM";
inline constexpr char asionly[] = "; ASI";
inline constexpr char givenback[] = " given back to ";
inline constexpr char wouldbegivenback[] = " would be given back to ";
inline constexpr char andasito[] = " and ASI to ";
inline constexpr char linename[] = "line ";
inline constexpr char nooneowns[] = " belongs to no assembler now: ";
// Fits an Owner whose `seen` is false: decide could not look through the whole section, so another
// active entry may stand further on, and it gives nothing back.
inline constexpr char mayownnone[] =
    " may belong to no assembler now: [EXTENSIONS] goes on further than could be looked at "
    "ahead, as the input cannot be read again; read the file itself (< FILE or -i FILE)";
// Fits an Owner that is freed with a count of 0.
inline constexpr char nonecommented[] =
    "no entry commented out in [EXTENSIONS] names another assembler";
// Fits `more`, which addcandidate sets when the candidates are full or a name is too long to keep.
// decide then gives nothing back, even if exactly one of those kept holds its section.
inline constexpr char toomanycandidates[] =
    ", and more: too many entries commented out name other assemblers to choose one; take "
    "the ';' off the one meant";
// Fits two or more candidates with `holds` set, where decide makes no choice.
inline constexpr char severalcandidates[] =
    ": these entries commented out name assemblers whose keyword sections the file holds; "
    "take the ';' off the one meant";
// Fits a candidate that is not `known`: its section was not seen, and part of the input could not
// be looked at. One such candidate stops the choice even where another one holds its section.
inline constexpr char candidatesunknown[] =
    ": whether the file holds the keyword sections of the assemblers that these entries "
    "commented out name is not known, as the input cannot be read again; read the file "
    "itself (< FILE or -i FILE)";
// Fits the case where every candidate is known and none holds its section; an unknown one calls
// for candidatesunknown instead.
inline constexpr char nocandidateheld[] =
    ": the file holds the keyword section of no assembler that these entries commented out "
    "name";

}  // namespace msg

#endif
