import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './styles/fonts.css';
import './styles/base.css';
import './styles/shell.css';
import './styles/query.css';
import './styles/narrow.css';
import ClientShell from './components/ClientShell.jsx';

createRoot(document.getElementById('root')).render(
  <StrictMode>
    <ClientShell />
  </StrictMode>,
);
