'use strict';
// The page's own texts in Turkish and English, the current language and the
// date formatters. Loaded before app.js; everything here is a page global.

const SOZLUK = {
  tr: {
    alt: 'ULTIMA ONLINE',
    duyurular: 'Son duyurular',
    duyuruYok: 'Duyurular şu an alınamadı.',
    yenile: 'Yenile',
    erisim: 'Hızlı erişim',
    devami: 'Devamı',
    rehber: 'Rehber',
    rehberAlt: 'Oyuna nasıl başlanır',
    kurallar: 'Kurallar',
    kurallarAlt: 'Neye izin var, neye yok',
    canli: (n) => `Çevrimiçi · ${n} oyuncu`,
    ipSite: 'tarvex.com',
    ipDiscord: 'Discord sunucusu',
    kucult: 'Küçült',
    kapat: 'Kapat',

    oyna: 'OYNA',
    guncelle: 'GÜNCELLE',
    dgGuncelleniyor: 'GÜNCELLENİYOR',
    dgBaslatiliyor: 'BAŞLATILIYOR',
    dgOnariliyor: 'ONARILIYOR',
    ipMenu: 'Bakım ve ayarlar',
    denetle: 'Güncellemeleri denetle',
    onar: 'Onar',
    ayarlar: 'Ayarlar',
    degistir: 'değiştir',
    tamam: 'tamam',
    hesapYok: '—',
    ipHesap: 'Oyun hesabının adı. Giriş ekranına hazır gelir, parola burada tutulmaz.',

    denetleniyor: 'Güncellemeler kontrol ediliyor…',
    guncel: 'Her şey güncel',
    guncellemeVar: 'Güncelleme var',
    inecek: (b) => `${b} inecek`,
    ulasilamadi: 'Sunucuya ulaşılamadı',
    iyiOyunlar: 'İyi oyunlar!',
    oynamayaHazir: 'Oynamaya hazır',
    onarimDosya: (n) => `${n} dosya yeniden indirildi`,
    onarimTemiz: 'Bozuk dosya bulunmadı',
    basarisiz: (is) => `${is} başarısız`,
    isGuncelleme: 'Güncelleme',
    isBaslatma: 'Başlatma',
    isOnarim: 'Onarım',
    faz_manifest: 'Güncelleme denetleniyor',
    faz_client: 'Oyun istemcisi indiriliyor',
    faz_base: 'UO dosyaları hazırlanıyor',
    faz_patch: 'Dosyalar güncelleniyor',
    faz_ready: 'Hazır',
    dosyalarGuncel: 'Dosyalar güncel',
    dosyaSayaci: (a, b) => `${a} / ${b} dosya`,
    launcherYeni: 'Yeni launcher sürümü hazır',
    launcherYeniNot: (s) => `${s} · GÜNCELLE'ye bas`,
    launcherGuncelleniyor: 'Launcher indiriliyor',
    launcherKuruluyor: 'Launcher kuruluyor, birazdan yeniden başlayacak…',

    telYenile: 'QR kodunu yenile',
    telAdres: 'Adres',
    telBekliyor: (t, n) => `Telefon bekleniyor · ${n} dosya, ${t}`,
    telGonderiliyor: (a, b) => `Telefona gönderiliyor… ${a} / ${b}`,
    telBitti: 'Aktarım tamamlandı. Bu pencereyi kapatabilirsin.',
    telDurdu: 'Sunucu durdu (30 dakika hareketsiz). Yeniden denemek için pencereyi kapatıp aç.',
    telNot: 'Windows ilk seferde ağ erişimi için izin isteyebilir: "İzin ver"i seç (özel ağlar). ' +
      'macOS gelen bağlantılara izin isteyebilir: "İzin Ver" de. Pencereyi kapatınca aktarım durur.',
    tel_not_ready: 'Önce oyunun bu bilgisayarda kurulması gerekiyor: launcher güncellemeyi bitirsin, sonra tekrar dene.',
    tel_no_wifi: "Yerel ağ bulunamadı. Bilgisayarı Wi-Fi'a (ya da telefonla aynı ağa) bağla ve tekrar dene.",
    tel_busy: 'Şu an bir güncelleme sürüyor. Bitince tekrar dene.',
    telAdimlar: [
      "iPhone'a Tarvex Connector uygulamasını kur.",
      'Telefon bu bilgisayarla aynı Wi-Fi ağında olsun.',
      'Uygulamayı aç ve "Bilgisayardan al"a dokun.',
      'Bu kodu telefonla tara.',
    ],

    kurulumBaslik: 'Hoş geldin',
    kurulumMetin: 'Oynamak için bilgisayarındaki Ultima Online Classic Client kurulumunu göstermen yeterli — ' +
      "güncel istemci önerilir, eski Mondain's Legacy kurulumu da çalışır. O klasör olduğu gibi kalır: " +
      'dosyalar kopyalanıp ayrı bir klasöre kurulur, oyun oradan açılır.',
    klasorSec: 'UO KLASÖRÜNÜ SEÇ',
    klasorBaslik: 'Ultima Online Classic Client klasörünü seçin',

    bolumOyun: 'Oyun',
    bolumTelefon: 'Telefon',
    bolumArayuz: 'Arayüz',
    etUoDir: 'Ultima Online Classic Client klasörü',
    uoNot: 'Bu klasör olduğu gibi kalır. Dosyalar kopyalanıp ayrı bir klasöre kurulur. ' +
      "Güncel Classic Client önerilir; Mondain's Legacy kurulumu da desteklenir.",
    degistirBtn: 'Değiştir',
    etKurulum: 'Kurulum',
    onarNot: 'Bozuk ya da eksik dosyaları bulup yeniden indirir. Oyun açılmıyorsa ya da tuhaf davranıyorsa dene.',
    kuruluSurum: (s, c, y) => `Kurulu sürüm: ${s} · istemci ${c}\n${y}`,
    kurulumYok: (y) => `Henüz kurulum yapılmadı · ${y}`,
    launcherSurum: (s) => `Launcher ${s}`,
    etDil: 'Arayüz dili',
    dilNot: 'Sadece bu pencere için. Oyunun dili istemcinin kendi ayarlarından değişiyor.',
  },
  en: {
    alt: 'ULTIMA ONLINE',
    duyurular: 'Latest news',
    duyuruYok: 'News could not be loaded right now.',
    yenile: 'Retry',
    erisim: 'Quick access',
    devami: 'Read more',
    rehber: 'Guide',
    rehberAlt: 'How to get started',
    kurallar: 'Rules',
    kurallarAlt: 'What is allowed',
    canli: (n) => `Online · ${n} players`,
    ipSite: 'tarvex.com',
    ipDiscord: 'Discord server',
    kucult: 'Minimise',
    kapat: 'Close',

    oyna: 'PLAY',
    guncelle: 'UPDATE',
    dgGuncelleniyor: 'UPDATING',
    dgBaslatiliyor: 'STARTING',
    dgOnariliyor: 'REPAIRING',
    ipMenu: 'Maintenance and settings',
    denetle: 'Check for updates',
    onar: 'Repair',
    ayarlar: 'Settings',
    degistir: 'change',
    tamam: 'done',
    hesapYok: '—',
    ipHesap: 'Your game account name. It is filled in on the login screen for you; no password is kept here.',

    denetleniyor: 'Checking for updates…',
    guncel: 'Everything up to date',
    guncellemeVar: 'Update available',
    inecek: (b) => `${b} to download`,
    ulasilamadi: 'Cannot reach the server',
    iyiOyunlar: 'Have fun!',
    oynamayaHazir: 'Ready to play',
    onarimDosya: (n) => `${n} files re-downloaded`,
    onarimTemiz: 'No damaged files found',
    basarisiz: (is) => `${is} failed`,
    isGuncelleme: 'Update',
    isBaslatma: 'Launch',
    isOnarim: 'Repair',
    faz_manifest: 'Checking for updates',
    faz_client: 'Downloading game client',
    faz_base: 'Preparing UO files',
    faz_patch: 'Updating files',
    faz_ready: 'Ready',
    dosyalarGuncel: 'Files up to date',
    dosyaSayaci: (a, b) => `${a} / ${b} files`,
    launcherYeni: 'New launcher version ready',
    launcherYeniNot: (s) => `${s} · press UPDATE`,
    launcherGuncelleniyor: 'Downloading launcher',
    launcherKuruluyor: 'Installing launcher, restarting shortly…',

    telYenile: 'Refresh QR code',
    telAdres: 'Address',
    telBekliyor: (t, n) => `Waiting for the phone · ${n} files, ${t}`,
    telGonderiliyor: (a, b) => `Sending to the phone… ${a} / ${b}`,
    telBitti: 'Transfer complete. You can close this window.',
    telDurdu: 'The server stopped (idle for 30 minutes). Close and reopen this window to try again.',
    telNot: 'Windows may ask to allow network access the first time: choose Allow (private networks). ' +
      'macOS may ask to accept incoming connections: choose Allow. Closing this window stops the transfer.',
    tel_not_ready: 'The game has to be set up on this computer first: let the launcher finish updating, then try again.',
    tel_no_wifi: 'No local network found. Connect this computer to Wi-Fi (or the same network as the phone) and try again.',
    tel_busy: 'An update is running right now. Try again when it finishes.',
    telAdimlar: [
      'Install the Tarvex Connector app on your iPhone.',
      'Keep the phone on the same Wi-Fi network as this computer.',
      'Open the app and tap "Receive from computer".',
      'Scan this code with the phone.',
    ],

    kurulumBaslik: 'Welcome',
    kurulumMetin: 'To play, just point the launcher at your Ultima Online Classic Client installation — ' +
      "the current client is recommended, an older Mondain's Legacy installation works too. That folder stays " +
      'exactly as it is: the files are copied into a separate folder and the game runs from there.',
    klasorSec: 'CHOOSE UO FOLDER',
    klasorBaslik: 'Choose your Ultima Online Classic Client folder',

    bolumOyun: 'Game',
    bolumTelefon: 'Phone',
    bolumArayuz: 'Interface',
    etUoDir: 'Ultima Online Classic Client folder',
    uoNot: 'This folder stays exactly as it is. The files are copied into a separate folder. ' +
      "The current Classic Client is recommended; a Mondain's Legacy installation is supported too.",
    degistirBtn: 'Change',
    etKurulum: 'Installation',
    onarNot: 'Finds damaged or missing files and downloads them again. Worth a try if the game will not start or behaves oddly.',
    kuruluSurum: (s, c, y) => `Installed: ${s} · client ${c}\n${y}`,
    kurulumYok: (y) => `Not installed yet · ${y}`,
    launcherSurum: (s) => `Launcher ${s}`,
    etDil: 'Interface language',
    dilNot: "This window only. The game's own language is set inside the client.",
  },
};

const AYLAR = {
  tr: ['Oca', 'Şub', 'Mar', 'Nis', 'May', 'Haz', 'Tem', 'Ağu', 'Eyl', 'Eki', 'Kas', 'Ara'],
  en: ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'],
};

let DIL = 'tr';

function sahip(tablo, anahtar) {
  return Object.prototype.hasOwnProperty.call(tablo, anahtar);
}

// A key missing from English shows in Turkish; a key that neither has gives
// the empty text, so callers can fall back to the outside value itself.
function metin(anahtar, ...degerler) {
  let deger;
  if (sahip(SOZLUK[DIL], anahtar)) deger = SOZLUK[DIL][anahtar];
  else if (sahip(SOZLUK.tr, anahtar)) deger = SOZLUK.tr[anahtar];
  else return '';
  return typeof deger === 'function' ? deger(...degerler) : deger;
}

function dilAyarla(kod) {
  DIL = typeof kod === 'string' && sahip(SOZLUK, kod) ? kod : 'tr';
}

function iki(n) {
  return String(n).padStart(2, '0');
}

const ISO_ZAMAN = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d+)?)?(Z|[+-]\d{2}:\d{2})?$/i;

// The installed release's UTC stamp in the computer's local time. A stamp
// without a zone is UTC too, not the computer's time.
function zamanYaz(damga) {
  if (damga === null || damga === undefined || damga === '') return '';
  const yazi = String(damga);
  const m = ISO_ZAMAN.exec(yazi);
  const an = m ? new Date(m[3] ? yazi : yazi + 'Z') : null;
  if (!an || Number.isNaN(an.getTime())) return yazi;
  const ay = AYLAR[DIL][an.getMonth()];
  const saat = `${iki(an.getHours())}:${iki(an.getMinutes())}`;
  return DIL === 'en'
    ? `${ay} ${an.getDate()}, ${an.getFullYear()} ${saat}`
    : `${an.getDate()} ${ay} ${an.getFullYear()} ${saat}`;
}

// A news date: only the leading year-month-day counts, no year is shown.
function tarihYaz(yazi) {
  if (yazi === null || yazi === undefined || yazi === '') return '';
  const s = String(yazi);
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(s);
  if (!m) return s;
  const no = Number(m[2]);
  const ay = no >= 1 && no <= 12 ? AYLAR[DIL][no - 1] : m[2];
  return DIL === 'en' ? `${ay} ${m[3]}` : `${Number(m[3])} ${ay}`;
}

// Element id -> text key; `ip` entries go to the tooltip attribute.
const METIN_YERLERI = [
  ['shard', 'alt'],
  ['basDuyuru', 'duyurular'],
  ['basErisim', 'erisim'],
  ['btnPlay', null],
  ['btnDegistir', 'degistir'],
  ['hesapMini', 'ipHesap', 'ip'],
  ['bagSite', 'ipSite', 'ip'],
  ['bagDiscord', 'ipDiscord', 'ip'],
  ['btnKucult', 'kucult', 'ip'],
  ['btnKapat', 'kapat', 'ip'],
  ['btnTamam', 'tamam'],
  ['bagRehber', ['rehber', 'rehberAlt']],
  ['bagKural', ['kurallar', 'kurallarAlt']],
  ['telAdimlar', 'telAdimlar', 'liste'],
  ['etTelAdres', 'telAdres'],
  ['telNot', 'telNot'],
  ['btnTelYenile', 'telYenile'],
  ['telDurum', null],
  ['kurulumBaslik', 'kurulumBaslik'],
  ['kurulumMetin', 'kurulumMetin'],
  ['btnPick', 'klasorSec'],
  ['ayarBaslik', 'ayarlar'],
  ['btnClose', 'kapat', 'ip'],
  ['sekmeler', null],
  ['etUoDir', 'etUoDir'],
  ['etKurulum', 'etKurulum'],
  ['etDil', 'etDil'],
  ['dilNot', 'dilNot'],
  ['uoNot', 'uoNot'],
  ['onarNot', 'onarNot'],
  ['installInfo', null],
  ['btnPick2', 'degistirBtn'],
  ['btnRepair', 'onar'],
  ['btnMenu', 'ipMenu', 'ip'],
  ['mnDenetle', 'denetle'],
  ['mnOnar', 'onar'],
  ['mnAyarlar', 'ayarlar'],
];

function sekmeleriYaz() {
  for (const el of document.querySelectorAll('[data-bolum]')) {
    const ad = el.dataset.bolum;
    const yazi = metin('bolum' + ad.charAt(0).toUpperCase() + ad.slice(1));
    const hedef = el.classList.contains('yanbtn') ? el.querySelector('span') : el.querySelector('.bolumAd');
    if (hedef) hedef.textContent = yazi;
  }
}

// Writes the current language's texts into the page, always as plain text.
function metinleriYaz() {
  for (const [id, anahtar, tur] of METIN_YERLERI) {
    if (id === 'btnPlay') { oynaYaz(); continue; }
    if (id === 'telDurum') { telefonYaz(); continue; }
    if (id === 'installInfo') { durumYaz(); continue; }
    if (id === 'sekmeler') { sekmeleriYaz(); continue; }
    const el = document.getElementById(id);
    if (!el) continue;
    if (tur === 'ip') {
      el.dataset.ip = metin(anahtar);
    } else if (tur === 'liste') {
      el.replaceChildren(...metin(anahtar).map((adim) => {
        const li = document.createElement('li');
        li.textContent = adim;
        return li;
      }));
    } else if (Array.isArray(anahtar)) {
      el.querySelector('b').textContent = metin(anahtar[0]);
      el.querySelector('em').textContent = metin(anahtar[1]);
    } else {
      el.textContent = metin(anahtar);
    }
  }
  for (const el of document.querySelectorAll('[data-dil]')) {
    el.classList.toggle('secili', el.dataset.dil === DIL);
  }
  document.documentElement.lang = DIL;
  halYaz();
}
