// A music folder as a user's disk holds it, and playlists that a Windows player wrote for
// it before it moved: for the tests that check a playlist against a folder.
'use strict';
const fs = require('fs');
const path = require('path');

// The files, below Music/. Beyoncé is spelled decomposed (as macOS writes names); ABBA and
// Abba are two folders, which only a case-sensitive disk can hold side by side.
const FILES = [
  'ABBA/Gold/01 Dancing Queen.mp3',
  'ABBA/Gold/02 Knowing Me, Knowing You.mp3',
  'Abba/Gold/02 Knowing Me, Knowing You.mp3',
  'Queen/Innuendo/05 Bicycle Race.mp3',
  'Beyonce\u0301/Lemonade/01 Pray You Catch Me.flac',
  'Кино/1988/Группа крови.mp3',
  'Cover.jpg',
];

// Each entry's state, once the folder is known: found as written, respelled (letter case,
// the composed é), relinked (the folder was renamed), missing, ambiguous (which ABBA?),
// remote.
const ENTRIES = [
  ['Dancing Queen', 'C:\\Music\\ABBA\\Gold\\01 Dancing Queen.mp3'],
  ['Knowing Me, Knowing You', 'C:\\Music\\abba\\Gold\\02 Knowing Me, Knowing You.mp3'],
  ['Bicycle Race', 'C:\\Music\\QUEEN\\innuendo\\05 bicycle race.MP3'],
  ['Pray You Catch Me', 'C:\\Music\\Beyonc\u00e9\\Lemonade\\01 Pray You Catch Me.flac'],
  ['Группа крови', 'C:\\Music\\Kino\\1988\\Группа крови.mp3'],
  ['Nothing', 'C:\\Music\\Nobody\\Nothing.mp3'],
  ['Radio', 'http://radio.example.org/live'],
];

function m3u(entries, separator) {
  return Buffer.from('#EXTM3U\r\n' + entries.map(([title, p]) => `#EXTINF:120,${title}\r\n${p.replace(/\\/g, separator)}\r\n`).join(''));
}

function makeMusicFolder(work) {
  const music = path.join(work, 'Music');
  for (const file of FILES) {
    fs.mkdirSync(path.dirname(path.join(music, file)), { recursive: true });
    fs.writeFileSync(path.join(music, file), '');
  }
  // A plain M3U that sits in the music folder, its entries relative to it.
  const relative = ENTRIES.filter(([, p]) => p.startsWith('C:')).map(([t, p]) => [t, p.slice('C:\\Music\\'.length)]);
  return { music, playlists: { 'Windows.m3u8': m3u(ENTRIES, '\\'), 'Relative.m3u8': m3u(relative, '\\') } };
}

// The files' paths below folder, with slashes, as a browser's webkitRelativePath has them
// (less the picked folder's own name).
function folderNames(folder, below = '') {
  const names = [];
  for (const entry of fs.readdirSync(path.join(folder, below), { withFileTypes: true })) {
    const name = below ? below + '/' + entry.name : entry.name;
    if (entry.isDirectory()) names.push(...folderNames(folder, name));
    else names.push(name);
  }
  return names;
}

module.exports = { makeMusicFolder, folderNames, ENTRIES };
